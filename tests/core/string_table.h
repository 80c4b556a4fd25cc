#pragma once
// The program's string table (resources/strings.tsv) served from the source
// tree to msgbox::LoadString while a StringTable lives, read as the program
// reads it: id<TAB>text in UTF-8, '#' lines are comments, \n \r \t escaped.
#include <fstream>
#include <map>
#include <string>

#include "platform/core/message_box.h"
#include "platform/core/text.h"

namespace coretest {

inline std::string UnescapeTableText(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::map<UINT, std::string> LoadStringTable() {
    std::map<UINT, std::string> table;
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/resources/strings.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) {
            continue;
        }
        table[static_cast<UINT>(std::stoul(line.substr(0, tab)))] =
            cp932::FromUtf8(UnescapeTableText(line.substr(tab + 1)));
    }
    return table;
}

class StringTable {
public:
    StringTable() : m_table(LoadStringTable()) {
        msgbox::SetStringProvider([this](UINT id) {
            auto it = m_table.find(id);
            return it != m_table.end() ? it->second : std::string();
        });
    }
    ~StringTable() { msgbox::SetStringProvider({}); }
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

private:
    std::map<UINT, std::string> m_table;
};

}  // namespace coretest
