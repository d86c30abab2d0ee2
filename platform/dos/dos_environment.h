#pragma once
// The DOS environment block and the program segment prefix's command tail.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class DosEnvironment {
public:
    // Host environment as the program received it; COMSPEC defaults to Z:\COMMAND.COM.
    explicit DosEnvironment(std::map<std::string, std::string> variables);

    // Names are matched upper-case, as DOS stores them.
    std::optional<std::string> get(std::string_view name) const;
    void set(std::string_view name, std::string_view value);
    void unset(std::string_view name);
    const std::map<std::string, std::string>& variables() const { return variables_; }

private:
    std::map<std::string, std::string> variables_;
};

// The DOS command tail from host arguments: joined by single blanks; one argument verbatim.
std::string command_tail_from_arguments(const std::vector<std::string>& arguments);

}  // namespace dos
