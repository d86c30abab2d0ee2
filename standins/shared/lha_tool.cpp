/*
 * Spells the lhasa and jlha command lines for LHA archives and reads a listing back into members.
 * Nothing is run here: the caller gets a HostCommand and runs it. Of the two listings, parse_list
 * expects the output of unpack_list, not that of list.
 */
#include "standins/shared/lha_tool.h"

#include "standins/shared/lha_layout.h"

namespace standin {

HostCommand LhaTool::test(const std::string& archive) const {
    return host_command("lhasa", {"tq", archive});
}

HostCommand LhaTool::extract(const std::string& archive) const {
    return host_command("lhasa", {"xfq", archive});
}

// jlha lists the names as stored; lhasa shows names in capitals in lower case, as it unpacks
// them, and shows links.
HostCommand LhaTool::list(const std::string& archive) const {
    return host_command("jlha", {"l", archive});
}

HostCommand LhaTool::unpack_list(const std::string& archive) const {
    return host_command("lhasa", {"l", archive});
}

std::vector<Member> LhaTool::parse_list(const std::string& output) const {
    return parse_lhasa_listing(output);
}

HostCommand LhaTool::add(const std::string& archive, const std::string&,
                         const std::vector<std::string>& names) const {
    HostCommand command = host_command("jlha", {"a", archive});
    for (const std::string& name : names) {
        // jlha would take a leading '-' for options, so "-x" goes as "./-x". The prefix stays in
        // the stored name, and has_member strips it before comparing.
        command.arguments.push_back(name[0] == '-' ? "./" + name : name);
    }
    return command;
}

HostCommand LhaTool::remove(const std::string& archive, const std::string& stored) const {
    return host_command("jlha", {"d", archive, stored});
}

bool LhaTool::sound_layout(const std::string& archive, std::string& problem) const {
    return lha::layout_complete(archive, problem);
}

}  // namespace standin
