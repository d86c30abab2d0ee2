#include "platform/dos/dos_environment.h"

#include <string>
#include <utility>

#include "platform/dos/dos_text.h"

namespace dos {

DosEnvironment::DosEnvironment(std::map<std::string, std::string> variables) {
    // A name already in upper case wins over its other spellings.
    for (auto& [name, value] : variables) {
        const std::string key = upper_dos(name);
        if (key == name || !variables_.count(key)) variables_[key] = std::move(value);
    }
    if (!variables_.count("COMSPEC")) variables_["COMSPEC"] = "Z:\\COMMAND.COM";
}

std::optional<std::string> DosEnvironment::get(std::string_view name) const {
    const auto it = variables_.find(upper_dos(name));
    if (it == variables_.end()) return std::nullopt;
    return it->second;
}

void DosEnvironment::set(std::string_view name, std::string_view value) {
    variables_[upper_dos(name)] = std::string(value);
}

void DosEnvironment::unset(std::string_view name) {
    variables_.erase(upper_dos(name));
}

std::string command_tail_from_arguments(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& argument : arguments) {
        // Addresses are compared, not texts, so a later argument equal to the first still gets its
        // blank.
        if (&argument != &arguments.front()) tail += ' ';
        tail += argument;
    }
    return tail;
}

}  // namespace dos
