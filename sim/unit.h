#pragma once
// One unit of the simulated system behind the bus: it answers the requests
// addressed to it, moves on with the simulated clock and sends what a real
// unit sends as its state changes. Units keep their state in the live
// scenario, so tests see and change it through the simulator.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/frame_log.h"
#include "sim/scenario.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// What goes toward the program, after delayMs.
struct Outgoing {
    std::uint32_t delayMs = 0;
    Bytes bytes;  // empty with kind kEvent: a note for the log only
    RecordKind kind = RecordKind::kFrame;
    std::string note;
    std::size_t piece = 0;  // 0: in one write; else pieces of this many bytes
    std::uint32_t gapMs = 0;
};

// A note for the log only.
Outgoing Event(std::string note, std::uint32_t delayMs = 0);

// "0A": a byte as the log notes write it.
std::string HexByte(std::uint8_t b);

// The model name as 0x6A answers it: 14 bytes, padded with zeros.
Bytes ModelNameBytes(const Scenario& s);

// Answer codes every unit uses.
constexpr std::uint8_t kCodeAttend = 0xF0;
constexpr std::uint8_t kCodeNoFunction = 0x0E;
constexpr std::uint8_t kCodeImpracticable = 0x0F;

// How long a unit takes to report the state a request changed.
constexpr std::uint32_t kReportDelayMs = 100;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// What the CD changer's synchro program and MD deck A's synchro recording
// tell each other through the bus during a dubbing run.
enum class SynchroEvent {
    kStartProgram,   // deck to changer: play the program
    kCancelProgram,  // deck to changer: the recording ended, stop the program
    kTrackStarted,   // changer to deck: a track of the program begins
    kStepEnded,      // changer to deck: a step ended, the next one follows
    kProgramEnded,   // changer to deck: the last step ended, or the program stopped
};

// What the bus offers its units.
class CUnitHost {
public:
    virtual ~CUnitHost() = default;
    virtual Scenario& State() = 0;
    // The simulated time the bus was last advanced to.
    virtual std::uint64_t Now() const = 0;
    // [L][00][marker][reply][code][data], as every unit sends it.
    virtual Bytes Frame(std::uint8_t reply, std::uint8_t code, const Bytes& data) const = 0;
    // An answer of the unit at `address` with its controls applied; false
    // when the unit keeps silent.
    virtual bool Answer(std::uint8_t address, std::uint8_t code, const Bytes& data,
                        std::uint32_t delayMs, std::vector<Outgoing>& out) = 0;
    // The program asked a hub unit to switch the whole system off.
    virtual void PowerOff(std::vector<Outgoing>& out) = 0;
    // The timer unit carries out one of its programs (its twelve bytes): at
    // the start the system is switched on, the source selected and played
    // and the recording begun; at the end they stop.
    virtual void CarryOutTimerProgram(const std::array<std::uint8_t, 12>& program, bool starts,
                                      std::vector<Outgoing>& out) {
        (void)program;
        (void)starts;
        (void)out;
    }
    // The coupling of a dubbing run: the event goes to the other unit.
    virtual void Synchro(SynchroEvent event, std::vector<Outgoing>& out) {
        (void)event;
        (void)out;
    }
};

class CUnit {
public:
    CUnit(CUnitHost& host, std::uint8_t address)
        : m_host(host), m_answerAt(address), m_address(address) {}
    virtual ~CUnit() = default;
    CUnit(const CUnit&) = delete;
    CUnit& operator=(const CUnit&) = delete;

    std::uint8_t Address() const { return m_address; }

    // A request to `address` (one of the unit's addresses); false when the
    // unit has no such function (the bus refuses it with 0x0E).
    virtual bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                         std::vector<Outgoing>& out) = 0;
    // The clock moved on to nowMs: what changed by then is sent.
    virtual void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
        (void)nowMs;
        (void)out;
    }
    // When the unit next changes by itself; kNever when it waits for a request.
    virtual std::uint64_t NextChangeMs() const { return kNever; }

protected:
    Scenario& State() { return m_host.State(); }
    const Scenario& State() const { return m_host.State(); }
    bool Answer(std::uint8_t code, const Bytes& data, std::uint32_t delayMs,
                std::vector<Outgoing>& out) {
        return m_host.Answer(m_answerAt, code, data, delayMs, out);
    }
    bool Refuse(std::uint8_t op, std::vector<Outgoing>& out) {
        return Answer(kCodeImpracticable, {op}, 0, out);
    }

    CUnitHost& m_host;
    // A unit with several addresses answers a request from the one it came to.
    std::uint8_t m_answerAt;

private:
    std::uint8_t m_address;
};

// A unit the program only counts: it attends and answers the capability
// query, and has no function of its own.
class CPlainUnit : public CUnit {
public:
    using CUnit::CUnit;
    bool Request(std::uint8_t, std::uint8_t, const Bytes&, std::vector<Outgoing>&) override {
        return false;
    }
};

}  // namespace sim
