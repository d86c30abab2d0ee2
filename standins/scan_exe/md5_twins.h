#pragma once
// Two files of 128 bytes with one MD5 (the collision Wang et al. published in 2004); samemd5.hsb
// knows the second ("known") by its SHA-256. A scanner that keeps the MD5 of what it found clean
// takes the known one for clean after the other.

#include <string>

namespace scan_exe {

inline std::string md5_twin(bool known) {
    const char* const hex[2] = {
        "d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f8955ad340609f4b30283e4888325"
        "f1415a"
        "085125e8f7cdc99fd91dbd7280373c5bd8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d2"
        "48cda0"
        "e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70",
        "d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f8955ad340609f4b30283e4888325"
        "71415a"
        "085125e8f7cdc99fd91dbdf280373c5bd8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d2"
        "48cda0"
        "e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70"};
    const std::string text = hex[known ? 1 : 0];
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace scan_exe
