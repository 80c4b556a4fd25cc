#pragma once
// The tuner's station files as text: the preset files the program reads and
// writes (FM_Preset.INF, AM_Preset.INF, AM2_Preset.INF) and the station and
// area lists that come with it (FM.INF, AM.INF, AREA.INF). Text is code-page
// bytes, lines end in CR LF (a line ends at LF; a value at its first control
// character). FM frequencies are kept in 10 kHz units and written as MHz,
// the other bands' in kHz.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// What the PC keeps for one tuner preset.
struct StationPreset {
    int frequency = 0;  // 0: none
    std::string name;
    std::string third;  // the preset line's optional third column
    std::string bcsInfo;
    std::string address;
    std::string tel;
    std::string url;  // the station text
    std::string jacketSam;
    std::string jacketOrg;
};

// One station of FM.INF or AM.INF.
struct StationListEntry {
    int frequency = 0;
    std::string name;
    std::string third;
};

// The texts of a station of FM.INF or AM.INF.
struct StationEntry {
    int station = 0;  // index of the station in its list
    std::string bcsInfo;
    std::string address;
    std::string tel;
    std::string url;
};

// One record of AREA.INF.
struct AreaStation {
    std::string area;
    std::string name;
    std::string band;
    std::string tel;
    int number = 0;
    int frequency = 0;
};

namespace stationfile {

// How a file writes its frequencies: FM as MHz with two decimals, the
// others as whole kHz.
enum class Units { kMhz, kKhz };

constexpr int kAreaNames = 14;
// The value an "Area" line without its closing quote gives.
constexpr char kSyntaxError[] = "SyntaxErr!=";

// "87.5" and "87.50" read as 8750; digits without a point are taken as 10 kHz
// units. kHz: the whole number. Reading stops at the first other character.
int ParseFrequency(std::string_view text, Units units);

// The preset blocks of a preset file, in preset order, at most `count` (the
// presets after the file's last block are left as they are). area receives
// the value of an "AREA" line (FM_Preset.INF); nullptr ignores it. Returns
// where the text after the count-th block begins (its end when the file has
// fewer blocks).
std::size_t ReadPresets(std::string_view text, Units units, StationPreset* presets, int count,
                        std::string* area);
// The blocks of a preset file that follow the ones read (from ReadPresets'
// result), without the blank lines that close the last block read: what a
// rewrite keeps after the presets the tuner has.
std::string UnusedBlocks(std::string_view text, std::size_t rest);
// A whole preset file: FM_Preset.INF's layout with an area (its "AREA"
// line), AM_Preset.INF's without one (area nullptr).
std::string WritePresets(const StationPreset* presets, int count, const std::string* area);

struct StationList {
    std::vector<StationListEntry> stations;
    std::vector<StationEntry> texts;
    std::array<std::string, kAreaNames> areas;
    std::string allAreas;
};
// FM.INF (withAreas, frequencies in MHz) or AM.INF (kHz).
void ReadStationList(std::string_view text, Units units, bool withAreas, StationList& out);

std::vector<AreaStation> ReadAreaStations(std::string_view text);

// What a value may hold in a file: its control characters removed and its
// leading blanks (which a reader skips) dropped.
std::string CleanValue(std::string_view value);
// A preset line's name or third column: a value without commas either.
std::string CleanColumn(std::string_view value);

}  // namespace stationfile
