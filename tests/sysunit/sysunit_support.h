#pragma once
// Helpers of the system unit tests: the program's string table served from
// the source tree, and a document that records what the unit asks of it.
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/update_sink.h"
#include "platform/core/message_box.h"
#include "platform/core/text.h"

namespace sysunit {

// resources/strings.tsv: id<TAB>text in UTF-8, '#' lines are comments.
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
            cp932::FromUtf8(line.substr(tab + 1));
    }
    return table;
}

// Serves the real string table while it lives.
class StringTable {
public:
    StringTable() : m_table(LoadStringTable()) {
        msgbox::SetStringProvider([this](UINT id) {
            auto it = m_table.find(id);
            return it != m_table.end() ? it->second : std::string();
        });
    }
    ~StringTable() { msgbox::SetStringProvider({}); }

private:
    std::map<UINT, std::string> m_table;
};

// The document as the system unit sees it: the hints it broadcast, the
// components it stopped and the inputs it handed to MD deck A.
class RecordingDoc : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint& hint) override { hints.push_back(hint); }
    HWND GetMainWindow() override { return mainWindow; }
    bool HasDevice(DeviceSlot slot) override { return devices.count(slot) != 0; }
    void StopDevice(DeviceSlot slot) override { stops.push_back(slot); }
    BOOL SelectMdInput(int input) override {
        mdInputs.push_back(input);
        return selectMd ? selectMd(input) : TRUE;
    }

    std::vector<CUpdateHint> hints;
    std::vector<DeviceSlot> stops;
    std::vector<int> mdInputs;
    std::set<DeviceSlot> devices;
    HWND mainWindow = nullptr;
    std::function<BOOL(int)> selectMd;
};

// (target, code, value) of the hints, for comparing.
inline std::vector<std::vector<int>> Hints(const std::vector<CUpdateHint>& hints) {
    std::vector<std::vector<int>> out;
    for (const CUpdateHint& h : hints) {
        out.push_back({h.target, h.code, h.value});
    }
    return out;
}

}  // namespace sysunit
