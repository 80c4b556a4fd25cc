/*
 * Holds the PC's tuner presets in three tables, loads them from text files, answers lookups by
 * band and number, and brings them into line with the tuner. AM and MW share one table, SW and LW
 * another, and Preset picks the table for readers and setters alike. The constructor takes the
 * preset counts from the tuner before loading, since they limit what is read, found and written.
 * Plain setters change memory only, while jacket changes and the destructor also write the files.
 */
#include "model/station_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "link/device_cmd.h"
#include "model/jacket_files.h"
#include "model/station_prompts.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/wait_cursor.h"

namespace fs = std::filesystem;

namespace {

using stationfile::Units;

constexpr int kBandFm = CTunerUnit::kBandFm;
constexpr int kBandAm = CTunerUnit::kBandAm;
constexpr int kBandLw = CTunerUnit::kBandLw;
constexpr int kBandMw = CTunerUnit::kBandMw;
constexpr int kBandSw = CTunerUnit::kBandSw;
constexpr int kTunerInput = 2;  // the system unit's input number of the tuner

CStationPrompts* g_prompts = nullptr;

enum class ReadResult { kRead, kMissing, kFailed };

// A whole file, telling a file that is not there from one that is there but
// cannot be read (no permission, a link to nowhere, a read error): why in
// error.
ReadResult ReadExisting(const fs::path& file, std::string& text, std::string& error) {
    text.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        struct stat st {};
        // lstat looks at the link itself: for a link whose target is gone, open gives ENOENT but
        // lstat succeeds, so the result is kFailed and not kMissing.
        if (why == ENOENT && ::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
            return ReadResult::kMissing;
        }
        error = std::strerror(why);
        return ReadResult::kFailed;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Taken before close, which can set errno itself.
            error = std::strerror(errno);
            ::close(fd);
            return ReadResult::kFailed;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::kRead;
}

// The station lists are only read: one that cannot be read counts as missing.
bool ReadWhole(const fs::path& file, std::string& text) {
    std::string error;
    return ReadExisting(file, text, error) == ReadResult::kRead;
}

bool CanOpen(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return static_cast<bool>(in);
}

// printf into a string, however long the texts.
template <class... Args>
std::string Format(const char* format, Args... args) {
    // The first pass only measures. The length leaves out the closing NUL, so a text of 5
    // characters needs 6 bytes for the second pass and is then cut back to 5.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The frequency-mismatch question of one preset.
std::string MismatchText(int band, int n, const std::string& name, int pc, int unit) {
    // The unit depends on the band: FM counts 0.01 MHz, so 8205 shows as 82.05; SW counts kHz but
    // shows MHz, so 6055 shows as 6.055; AM, LW and MW show kHz unchanged.
    const char* tail = "Do you need change ?";
    switch (band) {
        case kBandFm:
            return Format(
                "A frequency FM %d %s %d.%02d MHz on PC\n\r had been change to %d.%02dMHz on "
                "Main unit.\n\r\n\r%s",
                n, name.c_str(), pc / 100, pc % 100, unit / 100, unit % 100, tail);
        case kBandSw:
            return Format(
                "A frequency SW %d %s %d.%03d MHz on PC\n\r had been change to %d.%03dMHz on "
                "Main unit.\n\r\n\r%s",
                n, name.c_str(), pc / 1000, pc % 1000, unit / 1000, unit % 1000, tail);
        default: {
            const char* label = band == kBandAm ? "AM" : band == kBandLw ? "LW" : "MW";
            return Format(
                "A frequency %s %d %s %dkHz on PC\n\r had been change to %dkHz on Main "
                "unit.\n\r\n\r%s",
                label, n, name.c_str(), pc, unit, tail);
        }
    }
}

// "FM  3を設定中。": the progress text of one preset written.
std::string ProgressText(int band, int n) {
    // Indexed by band, so the order has to match the kBand constants, and a band outside the five
    // must not get here.
    static const char* const kLabels[] = {"FM", "AM", "LW", "MW", "SW"};
    return Format("%s %2d", kLabels[band], n) + cp932::FromUtf8("を設定中。");
}

}  // namespace

CStationPrompts* GetStationPrompts() {
    return g_prompts;
}

void SetStationPrompts(CStationPrompts* prompts) {
    g_prompts = prompts;
}

// Counts are copied once and have to be set before LoadFiles, which limits the tables by them.
// Without a tuner they are all 0, so Preset finds nothing and the preset setters change nothing.
CStationDatabase::CStationDatabase(CTunerUnit* tuner) : m_tuner(tuner) {
    for (int band = 0; band < static_cast<int>(m_counts.size()); ++band) {
        m_counts[static_cast<std::size_t>(band)] =
            tuner != nullptr ? tuner->GetPresetCount(band) : 0;
    }
    LoadFiles();
}

CStationDatabase::~CStationDatabase() {
    WritePresetFiles();
    std::error_code ec;
    fs::remove(folders::TempFolder() / kTempPage, ec);
}

// ---- Tables -----------------------------------------------------------------------------

bool CStationDatabase::HasSecondTable() const {
    return m_counts[kBandSw] != 0 || m_counts[kBandLw] != 0;
}

// The larger of the two counts decides how many presets the shared file holds, up to kAmPresets: 0
// AM and 10 MW presets give 10 if the limit allows it.
int CStationDatabase::AmFileCount() const {
    return std::min(kAmPresets, std::max(m_counts[kBandAm], m_counts[kBandMw]));
}

int CStationDatabase::SecondFileCount() const {
    return std::min(kAmPresets, std::max(m_counts[kBandSw], m_counts[kBandLw]));
}

// Numbers start at 1, so n 1 is table index 0. The band is checked before it indexes m_counts. AM
// 3 and MW 3 are the same record where both counts reach 3, so a change through one shows in the
// other.
const StationPreset* CStationDatabase::Preset(int band, int n) const {
    if (band < kBandFm || band > kBandSw || n < 1 || n > m_counts[static_cast<std::size_t>(band)]) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(n - 1);
    switch (band) {
        case kBandFm:
            return i < m_fmTable.size() ? &m_fmTable[i] : nullptr;
        case kBandAm:
        case kBandMw:
            return i < m_amTable.size() ? &m_amTable[i] : nullptr;
        default:
            return i < m_secondTable.size() ? &m_secondTable[i] : nullptr;
    }
}

StationPreset* CStationDatabase::Preset(int band, int n) {
    return const_cast<StationPreset*>(std::as_const(*this).Preset(band, n));
}

// ---- Files ------------------------------------------------------------------------------

void CStationDatabase::LoadPresetFile(const char* name, StationPreset* table, int count, bool fm,
                                      PresetFile& file) {
    const fs::path path = m_folder / name;
    std::string text;
    std::string error;
    file = PresetFile{};
    switch (ReadExisting(path, text, error)) {
        case ReadResult::kRead: {
            // Only the FM file fills m_presetArea. The text from UnusedBlocks is kept so that
            // WritePresetFiles can append it behind the presets; without it a rewrite would drop
            // that part of the file.
            const std::size_t rest = stationfile::ReadPresets(
                text, fm ? Units::kMhz : Units::kKhz, table, count, fm ? &m_presetArea : nullptr);
            file.unused = stationfile::UnusedBlocks(text, rest);
            file.writable = true;
            break;
        }
        case ReadResult::kMissing:
            // Made at once where the folder takes it; where it does not (a
            // read-only home, a full disk), the later writes still try, so
            // that what is stored meanwhile reaches a file once it can.
            folders::WriteFileAtomic(path, "");
            file.writable = true;
            break;
        case ReadResult::kFailed:
            // Whatever the file holds stays: it is never written over.
            logs::Write(std::string("station presets not read, the file is left as it is: ") +
                        folders::TextFromPath(path) + ": " + error);
            break;
    }
}

void CStationDatabase::LoadFiles() {
    for (auto* table : {&m_amTable, &m_secondTable}) {
        table->fill(StationPreset{});
    }
    m_fmTable.fill(StationPreset{});
    const fs::path program = folders::ProgramFolder();
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    // The program folder wins unless only the current folder has an FM list that opens. This has
    // to be settled before any loading, as the reads below and WritePresetFiles both use m_folder.
    if (CanOpen(program / kFmListFile) || ec || !CanOpen(current / kFmListFile)) {
        m_folder = program;
    } else {
        m_folder = current;
    }
    std::string text;

    LoadPresetFile(kFmPresetFile, m_fmTable.data(), std::min(kFmPresets, m_counts[kBandFm]), true,
                   m_presetFiles[kFileFm]);
    if (ReadWhole(m_folder / kFmListFile, text)) {
        stationfile::ReadStationList(text, Units::kMhz, true, m_fm);
    } else {
        m_fm = stationfile::StationList{};
        m_fm.stations.resize(1);
    }
    LoadPresetFile(kAmPresetFile, m_amTable.data(), AmFileCount(), false, m_presetFiles[kFileAm]);
    if (ReadWhole(m_folder / kAmListFile, text)) {
        stationfile::ReadStationList(text, Units::kKhz, false, m_am);
    } else {
        m_am = stationfile::StationList{};
        m_am.stations.resize(1);
    }
    // LoadPresetFile creates a file it does not find, so without this test a tuner that has no SW
    // or LW presets would get an empty second file.
    if (HasSecondTable()) {
        LoadPresetFile(kAm2PresetFile, m_secondTable.data(), SecondFileCount(), false,
                       m_presetFiles[kFileSecond]);
    }
    m_areaStations.clear();
    if (ReadWhole(m_folder / kAreaFile, text)) {
        m_areaStations = stationfile::ReadAreaStations(text);
    }
}

const std::string& CStationDatabase::GetAreaName(int index) const {
    static const std::string kEmpty;
    return index >= 0 && index < kAreaCount ? m_fm.areas[static_cast<std::size_t>(index)] : kEmpty;
}

// Gives the area text for the FM preset file. An index outside the list selects allAreas;
// otherwise "Tokyo=13" gives "Tokyo", and a name without '=' gives an empty text.
std::string CStationDatabase::AreaLine() const {
    if (m_areaIndex < 0 || m_areaIndex >= kAreaCount) {
        return m_fm.allAreas;
    }
    const std::string& name = GetAreaName(m_areaIndex);
    const std::size_t eq = name.find('=');
    return eq == std::string::npos ? std::string() : name.substr(0, eq);
}

// An FM file marked as not writable stops the whole save, the other bands included. Otherwise each
// writable file is tried even after another has failed, and true means that all were written.
bool CStationDatabase::WritePresetFiles() {
    if (!m_presetFiles[kFileFm].writable) {
        return false;
    }
    const std::string area = AreaLine();
    struct File {
        const char* name;
        const PresetFile& file;
        std::string text;
    };
    std::vector<File> files;
    files.push_back({kFmPresetFile, m_presetFiles[kFileFm],
                     stationfile::WritePresets(m_fmTable.data(),
                                               std::min(kFmPresets, m_counts[kBandFm]), &area)});
    files.push_back({kAmPresetFile, m_presetFiles[kFileAm],
                     stationfile::WritePresets(m_amTable.data(), AmFileCount(), nullptr)});
    if (HasSecondTable()) {
        files.push_back(
            {kAm2PresetFile, m_presetFiles[kFileSecond],
             stationfile::WritePresets(m_secondTable.data(), SecondFileCount(), nullptr)});
    }
    bool written = true;
    for (const File& f : files) {
        if (!f.file.writable) {
            written = false;
            continue;
        }
        if (!folders::WriteFileAtomic(m_folder / f.name, f.text + f.file.unused)) {
            logs::Write(std::string("station presets not written: ") + f.name);
            written = false;
        }
    }
    return written;
}

// ---- Reading ----------------------------------------------------------------------------

int CStationDatabase::GetBandPresetCount(int band) const {
    return band >= kBandFm && band <= kBandSw ? m_counts[static_cast<std::size_t>(band)] & 0xFF : 0;
}

int CStationDatabase::GetPresetFrequency(int n, int band) const {
    const StationPreset* p = Preset(band, n);
    return p != nullptr ? p->frequency : 0;
}

// The number comes before the band here, while GetStationText takes the band first; both are int,
// so the compiler does not notice a swap.
void CStationDatabase::GetPresetName(std::string& out, int n, int band) const {
    const StationPreset* p = Preset(band, n);
    out = p != nullptr ? p->name : std::string();
}

void CStationDatabase::GetStationText(std::string& out, int band, int n) const {
    const StationPreset* p = Preset(band, n);
    out = p != nullptr ? p->url : std::string();
}

// The text comes from the preset's url field and not from its name. It stays empty without a
// tuner, with no preset selected or for a band above kBandSw.
void CStationDatabase::GetCurrentStationName(std::string& out) const {
    out.clear();
    if (m_tuner == nullptr) {
        return;
    }
    const int band = m_tuner->GetBand();
    const int n = m_tuner->GetPresetNumber();
    if (n != CTunerUnit::kNoPreset && band <= kBandSw) {
        GetStationText(out, band, n);
    }
}

void CStationDatabase::GetJacketSam(std::string& out, int band, int n) const {
    const StationPreset* p = Preset(band, n);
    out = p != nullptr ? p->jacketSam : std::string();
}

void CStationDatabase::GetJacketOrg(std::string& out, int band, int n) const {
    const StationPreset* p = Preset(band, n);
    out = p != nullptr ? p->jacketOrg : std::string();
}

// Matches are appended and out is not cleared, so a caller can collect several areas; the result
// counts only what this call added.
int CStationDatabase::FindAreaStations(const std::string& area,
                                       std::vector<AreaStation>& out) const {
    int found = 0;
    for (const AreaStation& r : m_areaStations) {
        if (r.area == area) {
            out.push_back(r);
            ++found;
        }
    }
    return found;
}

// ---- Writing ----------------------------------------------------------------------------

void CStationDatabase::SetPresetName(int n, int band, const std::string& name) {
    if (StationPreset* p = Preset(band, n)) {
        p->name = stationfile::CleanColumn(name);
    }
}

void CStationDatabase::SetPresetText(int n, int band, const std::string& text) {
    if (StationPreset* p = Preset(band, n)) {
        p->url = stationfile::CleanValue(text);
    }
}

void CStationDatabase::SetPresetFrequency(int n, int band, int frequency) {
    if (StationPreset* p = Preset(band, n)) {
        // Negative values become 0, which ReconcilePresets takes as no PC frequency to compare.
        p->frequency = std::max(0, frequency);
    }
}

int CStationDatabase::SetJacketFromFile(const std::string& path, int band, int n, bool small) {
    StationPreset* p = Preset(band, n);
    std::string stored;
    // The copy comes first, so when it fails the preset keeps its old jacket and no preset file is
    // written. On success the preset takes the value left in stored, not the path given.
    if (!jacket::CopyIntoFolder(path, jacket::Folder(), stored)) {
        return kErrJacketCopy;
    }
    if (p != nullptr) {
        (small ? p->jacketSam : p->jacketOrg) = stationfile::CleanValue(stored);
        WritePresetFiles();
    }
    return 0;
}

int CStationDatabase::SetJacketSamFromFile(const std::string& path, int band, int n) {
    return SetJacketFromFile(path, band, n, true);
}

int CStationDatabase::SetJacketOrgFromFile(const std::string& path, int band, int n) {
    return SetJacketFromFile(path, band, n, false);
}

int CStationDatabase::ClearJacketSam(int band, int n) {
    // Number 0 is refused with 1 and nothing is written. Other numbers give 0, whether or not the
    // preset exists.
    if (n == 0) {
        return 1;
    }
    if (StationPreset* p = Preset(band, n)) {
        p->jacketSam.clear();
    }
    WritePresetFiles();
    return 0;
}

int CStationDatabase::ClearJacketOrg(int band, int n) {
    if (n == 0) {
        return 1;
    }
    if (StationPreset* p = Preset(band, n)) {
        p->jacketOrg.clear();
    }
    WritePresetFiles();
    return 0;
}

// ---- Reconciliation ---------------------------------------------------------------------

void CStationDatabase::SyncWithComponent() {
    if (m_tuner == nullptr) {
        return;
    }
    waitcursor::Scope wait;
    // m_busy covers both the reading and the questions. The presets have to be read first, because
    // ReconcilePresets compares against what m_tuner then reports.
    m_busy = true;
    m_tuner->ReadAllPresets();
    ReconcilePresets();
    m_busy = false;
}

// WritePreset is given no frequency, so SendCommand50 has to pass it on first. m_tuner is not
// checked here; ReconcilePresets has done that.
void CStationDatabase::WriteToTuner(int band, int n, int frequency) {
    m_tuner->SendCommand50(band, frequency);
    m_tuner->WritePreset(band, n);
}

void CStationDatabase::ReconcilePresets() {
    if (m_tuner == nullptr) {
        return;
    }
    // A table shared by two bands holds the presets of one of them: of AM
    // (SW) when the tuner has AM (SW) presets, else of MW (LW). Compared with
    // the other band as well, a "No" would clear PC data that matched and a
    // "Yes" would write it over that band's presets.
    constexpr int kOrder[] = {kBandAm, kBandFm, kBandLw, kBandMw, kBandSw};
    // With 10 AM and 10 MW presets only AM is compared; with no AM presets MW takes its place. FM,
    // AM and SW always pass.
    auto served = [this](int band) {
        return (band != kBandMw || m_counts[kBandAm] == 0) &&
               (band != kBandLw || m_counts[kBandSw] == 0);
    };
    // Lists the numbers where the PC holds a frequency other than the tuner's. A PC frequency of 0
    // counts as empty, so a cleared preset is not asked about again.
    auto differing = [this, served](int band) {
        std::vector<int> out;
        for (int n = 1; served(band) && n <= GetBandPresetCount(band); ++n) {
            const StationPreset* p = Preset(band, n);
            if (p != nullptr && p->frequency != 0 &&
                p->frequency != m_tuner->GetPresetFrequency(band, n)) {
                out.push_back(n);
            }
        }
        return out;
    };
    // A first pass looks for any difference at all, so that without one the input is not switched
    // and no question appears.
    bool any = false;
    for (int band : kOrder) {
        any = any || !differing(band).empty();
    }
    if (!any) {
        return;
    }
    // The current function is read before SelectInput changes the input. If nothing is switched,
    // kNone stays and the restore at the end is skipped.
    int function = CSystemUnit::kNone;
    if (m_systemUnit != nullptr && m_tuner->GetDriver() != nullptr) {
        m_systemUnit->GetCurrentFunction(function);
        CDeviceCmd(CSystemUnit::kAddress, m_tuner->GetDriver()).SelectInput(kTunerInput);
    }
    CStationPrompts* prompts = GetStationPrompts();
    // Kept outside both loops, so an answer for all presets also covers the bands that follow,
    // while after a plain Yes or No the next preset is asked about anew.
    int answer = kAnswerNone;
    bool cleared = false;
    for (int band : kOrder) {
        const std::vector<int> presets = differing(band);
        bool progress = false;
        for (std::size_t i = 0; i < presets.size(); ++i) {
            const int n = presets[i];
            StationPreset& p = *Preset(band, n);
            if (answer != kAnswerAllPc && answer != kAnswerAllComponent) {
                answer =
                    prompts != nullptr
                        ? prompts->AskFreqMismatch(MismatchText(
                              band, n, p.name, p.frequency, m_tuner->GetPresetFrequency(band, n)))
                        : kAnswerNone;
            }
            switch (answer) {
                case kAnswerYes:
                    WriteToTuner(band, n, p.frequency);
                    break;
                case kAnswerNo:
                case kAnswerAllComponent:
                    // The component wins: the PC preset is emptied, not filled with the tuner's
                    // frequency. Its jacket texts are left in place.
                    p.frequency = 0;
                    p.name.clear();
                    p.url.clear();
                    cleared = true;
                    break;
                case kAnswerAllPc:
                    if (!progress && prompts != nullptr) {
                        // The total is what remains of this band: with 5 differing presets and the
                        // first answered singly, i is 1 and the total is 4. Later bands open their
                        // own progress.
                        prompts->OpenProgress(0, static_cast<int>(presets.size() - i));
                        progress = true;
                    }
                    WriteToTuner(band, n, p.frequency);
                    if (progress) {
                        prompts->StepProgress(ProgressText(band, n));
                    }
                    break;
                default:
                    break;  // no answer: both stay as they are
            }
        }
        if (progress) {
            prompts->CloseProgress();
        }
    }
    // Written once after all bands, and only for clearings, as sending a frequency to the tuner
    // leaves the PC tables unchanged.
    if (cleared) {
        WritePresetFiles();
    }
    if (m_systemUnit != nullptr && function != CSystemUnit::kNone) {
        m_systemUnit->SelectFunction(function);
    }
}
