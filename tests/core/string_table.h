#pragma once
// The program's string table (resources/strings.tsv) served from the source
// tree to msgbox::LoadString while a StringTable lives, read as the program
// reads it.
#include <map>
#include <string>

#include "platform/core/message_box.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"  // its users write their texts with cp932::FromUtf8
#include "tests/core/read_all.h"

namespace coretest {

inline std::map<UINT, std::string> LoadStringTable() {
    return strtab::Parse(ReadAll(std::string(TESSALY_SOURCE_DIR) + "/resources/strings.tsv"));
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
