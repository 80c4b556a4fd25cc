#pragma once
// What the simulated units keep from one run of the simulator to the next,
// as a real system keeps it while switched off: the MD decks' discs with
// their tracks and titles, the tuner's presets, the timer's programs with
// their masks and its clock (which runs on meanwhile). It lives in a text
// file in the program folder, written whole to a temporary file and renamed,
// and names the scenario it came from: a run of another scenario starts from
// that scenario instead.
#include <cstdint>
#include <filesystem>
#include <string>

#include "sim/scenario.h"

namespace sim {

constexpr char kStateFileName[] = "tessaly-sim-state.txt";

// The file in the program folder ($TESSALY_HOME, else ~/.local/share/tessaly).
std::filesystem::path StateFilePath();

// Which scenario a state belongs to: the model, the units and the kept parts
// of the scenario a run starts from, as 16 hex digits.
std::string ScenarioFingerprint(const Scenario& scenario);

// The kept state of s, saved at savedAt (seconds since the epoch), for the
// scenario of fingerprint.
std::string WriteState(const Scenario& s, const std::string& fingerprint, std::int64_t savedAt);

enum class StateRead {
    kLoaded,         // out holds the kept state
    kNoFile,         // nothing kept yet
    kOtherScenario,  // kept from another scenario: out is left as it was
    kDamaged,        // not a whole state file: out is left as it was; why says what
};

// Reads a state into out. The timer's clock moves on by the whole minutes
// from savedAt to now. Nothing of out changes unless the result is kLoaded.
StateRead ReadState(const std::string& text, const std::string& fingerprint, std::int64_t now,
                    Scenario& out, std::string* why);
StateRead LoadStateFile(const std::filesystem::path& path, const std::string& fingerprint,
                        std::int64_t now, Scenario& out, std::string* why);
// False (the old file intact) when it cannot be written.
bool SaveStateFile(const std::filesystem::path& path, const Scenario& s,
                   const std::string& fingerprint, std::int64_t now);

}  // namespace sim
