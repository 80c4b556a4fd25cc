#pragma once
// Helpers of the system unit tests: the program's string table served from
// the source tree, and a document that records what the unit asks of it.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/update_sink.h"
#include "tests/core/string_table.h"

namespace sysunit {

using coretest::StringTable;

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

// True when one of the hints has the target, code and value.
inline bool HasHint(const std::vector<CUpdateHint>& hints, int target, int code, int value) {
    for (const CUpdateHint& h : hints) {
        if (h.target == target && h.code == code && h.value == value) {
            return true;
        }
    }
    return false;
}

}  // namespace sysunit
