/*
 * Fits a command line to the first form of a table that accepts it. For each form in turn
 * parse_command checks the command word, collects the leading switches, lets switches_fit pair
 * them with the form's own and then counts the operands; a mismatch at any step moves on to the
 * next form. Table order therefore decides when several forms would fit.
 */
#include "standins/shared/command_forms.h"

#include <algorithm>

#include "platform/dos/dos_names.h"

namespace standin {

namespace {

bool is_switch(const std::string& word) {
    // A lone "-" or "/" is too short to be a switch and counts as an operand.
    return word.size() > 1 && (word[0] == '-' || word[0] == '/');
}

// "-O" and "/o" both read as "-O".
std::string switch_key(const std::string& word) {
    return "-" + dos::upper_dos(word.substr(1));
}

// Every given switch is one of the form's and every one of the form's is given once.
bool switches_fit(const std::vector<std::string>& given, const CommandForm& form,
                  std::string& glued) {
    // With equal counts and each entry claimed at most once, a full match leaves no entry over:
    // "-o -o" fails against "-o", "-d".
    if (given.size() != form.switches.size()) return false;
    std::vector<bool> used(form.switches.size(), false);
    for (const std::string& word : given) {
        const std::string key = switch_key(word);
        bool matched = false;
        for (std::size_t i = 0; i < form.switches.size() && !matched; ++i) {
            if (used[i]) continue;
            const std::string wanted = switch_key(form.switches[i]);
            if (!wanted.empty() && wanted.back() == '*') {
                const std::string stem = wanted.substr(0, wanted.size() - 1);
                if (key.size() > stem.size() && key.compare(0, stem.size(), stem) == 0) {
                    // Cut from the word, not from the upper-cased key, so the value keeps its
                    // case: "-z*" has the stem "-Z", and "-zCmt.txt" yields "Cmt.txt".
                    glued = word.substr(stem.size());
                    matched = true;
                }
            } else if (key == wanted) {
                matched = true;
            }
            if (matched) used[i] = true;
        }
        if (!matched) return false;
    }
    return true;
}

}  // namespace

bool parse_command(const std::vector<std::string>& words, const std::vector<CommandForm>& forms,
                   ParsedCommand& out, std::string& problem) {
    out = ParsedCommand{};
    for (std::size_t index = 0; index < forms.size(); ++index) {
        const CommandForm& form = forms[index];
        std::size_t at = 0;
        if (!form.word.empty()) {
            if (words.empty() || dos::upper_dos(words[0]) != dos::upper_dos(form.word)) continue;
            at = 1;
        }
        std::vector<std::string> given;
        while (at < words.size() && is_switch(words[at])) given.push_back(words[at++]);
        // Fresh for each form, so a value taken by a form that is then rejected cannot reach the
        // result.
        std::string glued;
        if (!switches_fit(given, form, glued)) continue;
        const int operands = int(words.size() - at);
        if (operands < form.min_operands ||
            (form.max_operands >= 0 && operands > form.max_operands)) {
            continue;
        }
        out.form = int(index);
        out.operands.assign(words.begin() + std::ptrdiff_t(at), words.end());
        out.glued = glued;
        return true;
    }
    problem = "command not understood:";
    for (const std::string& word : words) problem += " " + word;
    if (words.empty()) problem += " (nothing given)";
    return false;
}

}  // namespace standin
