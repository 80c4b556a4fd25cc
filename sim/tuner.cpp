/*
 * Plays a tuner whose bands, presets and current band live in the shared state, each band keeping
 * its own frequency. Request checks its arguments, changes that state and reports it. Two things
 * go on after a request: a seek, which steps along the band until it meets a station, and
 * settling, a wait after tuning that ends with a fresh status. Advance carries both on as
 * simulated time passes, and NextChangeMs tells when the next of them is due.
 */
#include "sim/tuner.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kFlagMono = 0x80;
constexpr std::uint8_t kFlagSeeking = 0x40;
constexpr std::uint8_t kFlagStereo = 0x08;

// Needs an exact match, so a station off the band's step grid is never met by a seek that runs on
// the grid.
bool IsStation(const TunerBand& b, std::uint16_t frequency) {
    for (std::uint16_t f : b.stations) {
        if (f == frequency) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Ranges and stations fit the steps: from 8750, five steps of 10 reach 8800, and from 531, seven
// steps of 9 reach 594. Keep it so when adding stations. A preset of 0 is an empty one, and BandOf
// takes a band whose high is 0 as not there.
std::array<TunerBand, 5> DefaultTunerBands() {
    std::array<TunerBand, 5> bands{};
    TunerBand& fm = bands[0];
    fm.low = 8750;
    fm.high = 10800;
    fm.step = 10;
    fm.frequency = 8800;
    fm.stations = {8800, 9450, 10100};
    fm.presets.assign(20, 0);
    fm.presets[0] = 8800;
    fm.presets[1] = 9450;
    fm.presets[2] = 10100;
    TunerBand& am = bands[1];
    am.low = 531;
    am.high = 1602;
    am.step = 9;
    am.frequency = 594;
    am.stations = {594, 954, 1134};
    am.presets.assign(10, 0);
    am.presets[0] = 594;
    am.presets[1] = 954;
    am.presets[2] = 1134;
    return bands;
}

// The range is tested before the cast to a byte, so 256 cannot pass as band 0, nor 255 as the
// request for the next band.
bool CTuner::BandButton(int band, std::vector<Outgoing>& out) {
    if (band < 0 || band > 4 || BandOf(static_cast<std::uint8_t>(band)) < 0) {
        return false;
    }
    // As the program's band request, which the unit reports.
    return Request(kAddress, 0x03, {static_cast<std::uint8_t>(band)}, out);
}

// Drops the top bit, so 0x81 and 0x01 both name band 1. Gives -1 for a number past the array or a
// band with no range.
int CTuner::BandOf(std::uint8_t byte) const {
    const int band = byte & 0x7F;
    const TunerState& t = Tuner();
    return band < static_cast<int>(t.bands.size()) &&
                   t.bands[static_cast<std::size_t>(band)].high != 0
               ? band
               : -1;
}

// Presets count from 1. The pointer leads into the state's own vector, so writing through it
// stores the preset, and it must not be kept once that vector is resized.
std::uint16_t* CTuner::PresetOf(int band, int n) {
    if (band < 0 || band >= static_cast<int>(Tuner().bands.size())) {
        return nullptr;
    }
    std::vector<std::uint16_t>& presets = Tuner().bands[static_cast<std::size_t>(band)].presets;
    return n >= 1 && n <= static_cast<int>(presets.size())
               ? &presets[static_cast<std::size_t>(n - 1)]
               : nullptr;
}

// Falls back to band 0 when the state holds a band number past the array.
TunerBand& CTuner::Current() {
    TunerState& t = Tuner();
    return t.bands[t.band < t.bands.size() ? t.band : 0];
}

// For band 0 at 8800, on a station, neither mono nor settling nor seeking, the flags are 0x08 and
// the frequency bytes 22 60. While it settles the flags are 0x40 instead, as stereo is told only
// afterwards.
Bytes CTuner::Status() {
    const TunerState& t = Tuner();
    const TunerBand& b = Current();
    std::uint8_t flags = static_cast<std::uint8_t>(t.band & 0x07);
    if (t.band == 0 && t.mono) {
        flags |= kFlagMono;
    }
    const bool settling = m_settleAtMs != kNever;
    if (t.seek != 0 || settling) {
        flags |= kFlagSeeking;
    }
    if (t.band == 0 && !t.mono && !settling && IsStation(b, b.frequency)) {
        flags |= kFlagStereo;
    }
    return {t.band,
            t.preset,
            flags,
            static_cast<std::uint8_t>(b.frequency >> 8),
            static_cast<std::uint8_t>(b.frequency & 0xFF),
            0x00};
}

// With the range 8750 to 10800 in steps of 10, up from 10800 gives 8750 and down from 8750 gives
// 10800. The lower test adds the step to low rather than taking it from the frequency, and the
// sums are done as int, so nothing wraps at 16 bits.
void CTuner::Step(int direction) {
    TunerBand& b = Current();
    // Past either end of the range the tuner comes round from the other.
    if (direction > 0) {
        b.frequency = b.frequency + b.step > b.high
                          ? b.low
                          : static_cast<std::uint16_t>(b.frequency + b.step);
    } else {
        b.frequency = b.frequency < b.low + b.step
                          ? b.high
                          : static_cast<std::uint16_t>(b.frequency - b.step);
    }
}

// Remembers the starting frequency so that a band without stations ends the seek after one full
// round. Called during a seek, it starts afresh from the present frequency. Preset 255 stands for
// none chosen.
void CTuner::StartSeek(int direction) {
    TunerState& t = Tuner();
    t.seek = direction;
    t.preset = 255;
    m_seekFrom = Current().frequency;
    m_nextStepMs = m_host.Now() + kSeekStepMs;
}

// A settle time of 0 means no wait and no second status. A new call replaces a wait still pending.
void CTuner::StartSettle() {
    const std::uint32_t settle = Tuner().settleMs;
    m_settleAtMs = settle != 0 ? m_host.Now() + settle : kNever;
}

void CTuner::Settle(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    if (m_settleAtMs == kNever || nowMs < m_settleAtMs) {
        return;
    }
    // Cleared before Status is built, so that the report no longer counts as settling and can show
    // stereo.
    m_settleAtMs = kNever;
    Answer(0x70, Status(), 0, out);
}

std::uint64_t CTuner::NextChangeMs() const {
    // kNever stands for nothing pending, so the smaller value is the next thing due.
    return std::min(Tuner().seek != 0 ? m_nextStepMs : kNever, m_settleAtMs);
}

void CTuner::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    Settle(nowMs, out);
    TunerState& t = Tuner();
    // A late call makes up all the steps it missed, with a status for each. From 8800 up to a
    // station at 9450 that is 65 steps.
    while (t.seek != 0 && nowMs >= m_nextStepMs) {
        Step(t.seek);
        const TunerBand& b = Current();
        // A seek stops on the next station, or where it began when the band
        // has none.
        if (IsStation(b, b.frequency) || b.frequency == m_seekFrom) {
            // Ends the seek before the status below, so the last report shows the station without
            // the seek's flag.
            t.seek = 0;
        }
        // Counted from the last due time, not from nowMs, so late calls do not slow the seek.
        m_nextStepMs += kSeekStepMs;
        Answer(0x70, Status(), 0, out);
    }
}

// Returns false only for an unknown op; a refused one counts as handled. Refusals come before
// endSeek and any change, so a bad request leaves a running seek and the tuning alone.
bool CTuner::Request(std::uint8_t, std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    TunerState& t = Tuner();
    // Any request that tunes ends a seek where it is.
    auto endSeek = [&t] { t.seek = 0; };
    auto refuse = [&] {
        Refuse(op, out);
        return true;
    };
    switch (op) {
        case 0x22:
            Answer(0x61, {t.info.begin(), t.info.end()}, 0, out);
            return true;
        case 0x0F:
            Answer(0x70, Status(), 0, out);
            return true;
        case 0xDD:
            Answer(0xDD, {t.mode}, 0, out);
            return true;
        case 0xDE:
            if (args.empty()) {
                return refuse();
            }
            // Only the low two bits are kept: 0x07 becomes 3.
            t.mode = args[0] & 0x03;
            Answer(0xDD, {t.mode}, kReportDelayMs, out);
            return true;
        case 0x03: {  // band [code], 0xFF the next one
            if (args.empty()) {
                return refuse();
            }
            int band = -1;
            if (args[0] == 0xFF) {
                // Starts just past the current band and tries that one last. From band 1, with 2
                // to 4 absent, the fourth try is (1 + 4) % 5, band 0.
                for (std::size_t i = 1; i <= t.bands.size() && band < 0; ++i) {
                    band = BandOf(static_cast<std::uint8_t>((t.band + i) % t.bands.size()));
                }
            } else {
                band = BandOf(args[0]);
            }
            if (band < 0) {
                return refuse();
            }
            endSeek();
            t.band = static_cast<std::uint8_t>(band);
            t.preset = 255;
            Report(out);
            return true;
        }
        case 0x04:
        case 0x05:
            endSeek();
            Step(op == 0x04 ? 1 : -1);
            t.preset = 255;
            Report(out);
            return true;
        case 0x06:
        case 0x07:
            // At once: the steps that follow must not overtake it.
            StartSeek(op == 0x06 ? 1 : -1);
            Answer(0x70, Status(), 0, out);
            return true;
        case 0x08:
        case 0x09: {  // next or previous preset memory of the band
            const int count = static_cast<int>(Current().presets.size());
            if (count == 0) {
                return refuse();
            }
            endSeek();
            // A preset outside the band's list, such as 255, counts as 0, so next goes to 1 and
            // previous to the last. With 20 presets, next from 20 is 1.
            int n = t.preset >= 1 && t.preset <= count ? t.preset : 0;
            if (op == 0x08) {
                n = n >= count ? 1 : n + 1;
            } else {
                n = n <= 1 ? count : n - 1;
            }
            t.preset = static_cast<std::uint8_t>(n);
            // An empty preset is still selected, but the frequency stays.
            if (const std::uint16_t f = *PresetOf(t.band, n); f != 0) {
                Current().frequency = f;
            }
            Report(out);
            return true;
        }
        case 0x0A:
        case 0x0B:
            t.mono = op == 0x0A;
            // Begins the wait before reporting; Settle sends the status again once it is over.
            StartSettle();
            Report(out);
            return true;
        case 0x0C:
            return true;
        case 0x4A: {  // read preset [band | 0x80][n]
            const int band = args.size() >= 2 ? BandOf(args[0]) : -1;
            const std::uint16_t* p = band >= 0 ? PresetOf(band, args[1]) : nullptr;
            if (p == nullptr) {
                return refuse();
            }
            // The band goes back without its top bit, and an empty preset is answered as frequency
            // 0.
            Answer(0x4A,
                   {static_cast<std::uint8_t>(band), args[1], 0x00,
                    static_cast<std::uint8_t>(*p >> 8), static_cast<std::uint8_t>(*p & 0xFF)},
                   0, out);
            return true;
        }
        case 0xD5: {  // store the band's frequency in preset [band | 0x80][n]
            const int band = args.size() >= 2 ? BandOf(args[0]) : -1;
            std::uint16_t* p = band >= 0 ? PresetOf(band, args[1]) : nullptr;
            if (p == nullptr) {
                return refuse();
            }
            *p = t.bands[static_cast<std::size_t>(band)].frequency;
            Answer(0xD0, {0x00}, 0, out);
            // Storing takes the named band's own frequency even if another band is current; the
            // selected preset changes only when the two are the same.
            if (band == t.band) {
                t.preset = args[1];
                Report(out);
            }
            return true;
        }
        case 0x50: {  // tune [band][frequency hi][lo]
            const int band = args.size() >= 3 ? BandOf(args[0]) : -1;
            if (band < 0) {
                return refuse();
            }
            TunerBand& b = t.bands[static_cast<std::size_t>(band)];
            // The high byte comes first: 22 60 is 8800. Both ends of the range are allowed.
            const auto f = static_cast<std::uint16_t>(args[1] << 8 | args[2]);
            if (f < b.low || f > b.high) {
                return refuse();
            }
            endSeek();
            t.band = static_cast<std::uint8_t>(band);
            b.frequency = f;
            t.preset = 255;
            StartSettle();
            Report(out);
            return true;
        }
        case 0x51: {  // recall preset [band | 0x80][n]
            const int band = args.size() >= 2 ? BandOf(args[0]) : -1;
            const std::uint16_t* p = band >= 0 ? PresetOf(band, args[1]) : nullptr;
            if (p == nullptr) {
                return refuse();
            }
            endSeek();
            t.band = static_cast<std::uint8_t>(band);
            t.preset = args[1];
            // Recalling an empty preset still switches band and preset number, but the band keeps
            // its last frequency.
            if (*p != 0) {
                t.bands[static_cast<std::size_t>(band)].frequency = *p;
            }
            Report(out);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace sim
