// Arbitrary bytes as each of the station files: the preset files, the
// station lists and AREA.INF. Whatever a preset file held, what is written
// back from it must read back as the same presets, one preset line each (a
// text can never add a line of its own).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/station_files.h"

namespace {

// The order of the arguments matters: a is the cleaned expectation, b what was read back. Only a
// may hold a url of 20 spaces, which also matches an empty one in b.
bool Same(const StationPreset& a, const StationPreset& b) {
    return a.frequency == b.frequency && a.name == b.name && a.third == b.third &&
           a.bcsInfo == b.bcsInfo && a.address == b.address && a.tel == b.tel &&
           a.jacketSam == b.jacketSam && a.jacketOrg == b.jacketOrg &&
           (a.url == b.url || (a.url == std::string(20, ' ') && b.url.empty()));
}

// Counts the lines whose first character is a digit, so "12\nab\n3" gives 2; digits further along
// a line are passed over.
int DigitLines(const std::string& text) {
    int n = 0;
    bool start = true;
    for (char c : text) {
        n += start && c >= '0' && c <= '9';
        start = c == '\n';
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built from pointer and length, so zero bytes in the input stay in the text instead of ending
    // it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int kCount = 20;
    // The same text is read once in each unit; only the MHz pass carries an area, the kHz pass
    // hands over null.
    for (bool fm : {true, false}) {
        const auto units = fm ? stationfile::Units::kMhz : stationfile::Units::kKhz;
        StationPreset first[kCount];
        std::string area;
        stationfile::ReadPresets(text, units, first, kCount, fm ? &area : nullptr);
        const std::string written = stationfile::WritePresets(first, kCount, fm ? &area : nullptr);
        // Unfilled presets count too: all 20 must have a line, and a digit after a line break
        // inside a text would make 21.
        if (DigitLines(written) != kCount) {
            std::abort();
        }
        StationPreset second[kCount];
        std::string areaAgain;
        stationfile::ReadPresets(written, units, second, kCount, fm ? &areaAgain : nullptr);
        for (int i = 0; i < kCount; ++i) {
            // The first reading is raw, so it is brought to the form expected after writing: a
            // frequency of -5 must return as 0. The initializer is positional and must follow the
            // member order of StationPreset.
            if (!Same(StationPreset{std::max(0, first[i].frequency),
                                    stationfile::CleanColumn(first[i].name),
                                    stationfile::CleanColumn(first[i].third),
                                    stationfile::CleanValue(first[i].bcsInfo),
                                    stationfile::CleanValue(first[i].address),
                                    stationfile::CleanValue(first[i].tel),
                                    stationfile::CleanValue(first[i].url),
                                    stationfile::CleanValue(first[i].jacketSam),
                                    stationfile::CleanValue(first[i].jacketOrg)},
                      second[i])) {
                std::abort();
            }
        }
        if (fm && areaAgain != stationfile::CleanValue(area)) {
            std::abort();
        }
    }
    stationfile::StationList list;
    stationfile::ReadStationList(text, stationfile::Units::kMhz, true, list);
    for (const StationEntry& e : list.texts) {
        // The upper bound is inclusive: with 3 stations, 0 to 3 pass, while -1 and 4 abort.
        if (e.station < 0 || e.station > static_cast<int>(list.stations.size())) {
            std::abort();
        }
    }
    // The result is dropped; this call only has to return without a crash.
    stationfile::ReadAreaStations(text);
    return 0;
}
