#pragma once
// The interface kit and the units behind it, without any I/O: a request
// frame or a kit control frame goes in, the answers come out with the delay
// after which each goes on the line. The bus routes each request to its
// unit by address and couples the units where the system couples them
// (attention rounds, the system's power). Works on the simulator's live
// state; time is the simulated clock the bus is advanced to.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/cd_changer.h"
#include "sim/kit.h"
#include "sim/md_deck.h"
#include "sim/scenario.h"
#include "sim/system_unit.h"
#include "sim/tape_deck.h"
#include "sim/timer_unit.h"
#include "sim/tuner.h"
#include "sim/unit.h"

namespace sim {

class CBus : public CUnitHost {
public:
    explicit CBus(Scenario& state);

    // A request frame [L][00][60][address][opcode][args] from the program.
    void OnFrame(const Bytes& frame, std::vector<Outgoing>& out);
    // A kit control frame [00][60][...] (USB).
    void OnKitControl(const Bytes& bytes, std::vector<Outgoing>& out);
    // The program opened the line: the decks announce themselves again.
    void OnLineOpened(std::vector<Outgoing>& out);
    // The user switches the system off at the unit.
    void SwitchOff(std::vector<Outgoing>& out);

    // The units that the user also works at the unit itself.
    CCdChanger& CdChanger() { return m_cd; }
    // Deck B at its address, deck A at any other; nullptr when not on the bus.
    CMdDeck* MdDeck(std::uint8_t address) {
        const bool b = address == CMdDeck::kAddressB;
        return Present(b ? kUnitMdB : kUnitMdA) ? (b ? &m_mdB : &m_mdA) : nullptr;
    }

    CTimerUnit& TimerUnit() { return m_timer; }
    CTuner& Tuner() { return m_tuner; }

    // Moves every unit on to nowMs (never back) and collects what they send.
    void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out);
    // The earliest time a unit changes by itself; kNever when none will.
    std::uint64_t NextChangeMs() const;

    // CUnitHost
    Scenario& State() override { return m_s; }
    std::uint64_t Now() const override { return m_now; }
    Bytes Frame(std::uint8_t reply, std::uint8_t code, const Bytes& data) const override;
    bool Answer(std::uint8_t address, std::uint8_t code, const Bytes& data, std::uint32_t delayMs,
                std::vector<Outgoing>& out) override;
    void PowerOff(std::vector<Outgoing>& out) override;
    void Synchro(SynchroEvent event, std::vector<Outgoing>& out) override;
    void CarryOutTimerProgram(const std::array<std::uint8_t, 12>& program, bool starts,
                              std::vector<Outgoing>& out) override;

private:
    void Attention(std::vector<Outgoing>& out);
    // F0 from every unit, then deck A's EF after efDelayMs.
    void AnswerAll(std::uint32_t efDelayMs, std::vector<Outgoing>& out);
    void Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out);
    void PowerOn();
    // The partway switches that a request of op to address arms.
    void Switch(std::uint8_t address, std::uint8_t op, std::vector<Outgoing>& out);
    CUnit* UnitAt(std::uint32_t unitBit) const;
    // Timer programs (bus_timer.cpp): a request as the timer unit sends it
    // to another unit on the bus; the unit's refusal goes back to the timer
    // only, what it reports goes to the program as ever.
    void TimerRequest(std::uint8_t address, std::uint8_t op, const Bytes& args,
                      std::vector<Outgoing>& out);
    // The MD deck (its address) a timer recording goes to, and where it starts.
    std::uint8_t TimerRecordDeck() const;
    void StartTimerPlay(std::uint8_t source, std::uint8_t detail, std::vector<Outgoing>& out);
    void StartTimerRecording(std::uint8_t detail, std::vector<Outgoing>& out);
    // A timer recording that waits for its deck to stand by (after a disc
    // change) begins once it does.
    void AdvanceTimerRecording(std::vector<Outgoing>& out);
    std::uint8_t m_timerRecordWaits = 0;  // the deck's address, 0 none
    std::uint64_t m_timerRecordUntilMs = 0;
    // A program that ended switches the system off once its source has
    // stopped and a recording deck has written its TOC.
    void AdvanceTimerSwitchOff(std::vector<Outgoing>& out);
    std::uint64_t m_timerOffDueMs = kNever;
    bool Present(std::uint32_t unitBit) const { return (m_s.units & unitBit) != 0; }
    // Told to answer nothing, for good or until a time.
    bool Silent(const UnitControl& c) const { return c.silent || m_now < c.silentUntilMs; }

    Scenario& m_s;
    std::uint64_t m_now = 0;
    CKit m_kit;
    CSystemUnit m_system;
    CCdChanger m_cd;
    CMdDeck m_mdA;
    CMdDeck m_mdB;
    CTuner m_tuner;
    CTimerUnit m_timer;
    CTapeDeck m_tape;
    // The units the program only counts.
    std::vector<std::unique_ptr<CPlainUnit>> m_plain;
    std::vector<std::pair<std::uint32_t, CUnit*>> m_units;  // every unit by its bit
};

}  // namespace sim
