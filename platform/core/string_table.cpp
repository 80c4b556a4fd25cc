/*
 * Turns the text of a string table into a map from id to code page 932 text: Parse cuts off one
 * line at a time, checks its id and runs the rest through Unescape before converting it.
 */
#include "platform/core/string_table.h"

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace strtab {

std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<UINT, std::string> Parse(std::string_view data) {
    std::map<UINT, std::string> table;
    while (!data.empty()) {
        const auto eol = data.find('\n');
        std::string line(data.substr(0, eol));
        data = eol == std::string_view::npos ? std::string_view() : data.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        // The number must end right at the tab, so an id of "12x" is refused.
        if (end != line.c_str() + tab) {
            logs::Write("resources: bad string table line: " + line.substr(0, 40));
            continue;
        }
        // Unescape must run on the UTF-8 text: in code page 932 the second byte of a character can
        // equal the backslash. A repeated id keeps its last text.
        table[static_cast<UINT>(id)] =
            cp932::FromUtf8(Unescape(std::string_view(line).substr(tab + 1)));
    }
    return table;
}

}  // namespace strtab
