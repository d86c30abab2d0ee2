#pragma once
// A caller link for tests: records every text the tester would send and gives back a preset
// answer. Like the real link it drops a text when there is no carrier.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tester/link/caller_link.h"

namespace caller::testing {

class RecordingCallerLink : public CallerLink {
public:
    bool active() const override { return is_active; }
    void open_caller_link(const CallerLinkSettings& settings) override {
        ++opens;
        opened_with = settings;
    }
    void send_to_caller(std::string_view text) override {
        if (!carrier) return;
        sends.emplace_back(text);
        sent += text;
    }
    bool caller_carrier() override { return carrier; }
    std::string read_from_caller() override { return std::exchange(waiting, {}); }
    void close_caller_link() override { ++closes; }

    bool is_active = true;
    bool carrier = true;
    std::string waiting;             // what read_from_caller returns next
    std::vector<std::string> sends;  // each text sent, in order
    std::string sent;                // all of them joined
    CallerLinkSettings opened_with;
    int opens = 0;
    int closes = 0;
};

}  // namespace caller::testing
