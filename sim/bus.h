#pragma once
// The interface kit and the units behind it, without any I/O: a request
// frame or a kit control frame goes in, the answers come out with the delay
// after which each goes on the line. Works on the simulator's live state.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/frame_log.h"
#include "sim/scenario.h"

namespace sim {

struct Outgoing {
    std::uint32_t delayMs = 0;
    std::vector<std::uint8_t> bytes;  // empty with kind kEvent: a note for the log only
    RecordKind kind = RecordKind::kFrame;
    std::string note;
    std::size_t piece = 0;  // 0: in one write; else pieces of this many bytes
    std::uint32_t gapMs = 0;
};

class CBus {
public:
    explicit CBus(Scenario& state) : m_s(state) {}

    // A request frame [L][00][60][address][opcode][args] from the program.
    void OnFrame(const std::vector<std::uint8_t>& frame, std::vector<Outgoing>& out);
    // A kit control frame [00][60][...] (USB).
    void OnKitControl(const std::vector<std::uint8_t>& bytes, std::vector<Outgoing>& out);
    // The program opened the line: the decks announce themselves again.
    void OnLineOpened();
    // The user switches the system off at the unit.
    void SwitchOff(std::vector<Outgoing>& out);

    // [L][00][marker][reply][code][data], as every unit sends it.
    std::vector<std::uint8_t> Frame(std::uint8_t reply, std::uint8_t code,
                                    const std::vector<std::uint8_t>& data) const;

private:
    void Attention(std::vector<Outgoing>& out);
    // F0 from every unit, then deck A's EF after efDelayMs.
    void AnswerAll(std::uint32_t efDelayMs, std::vector<Outgoing>& out);
    void Request(std::uint8_t address, std::uint8_t op, const std::vector<std::uint8_t>& args,
                 std::vector<Outgoing>& out);
    bool SystemRequest(std::uint8_t op, const std::vector<std::uint8_t>& args,
                       std::vector<Outgoing>& out);
    bool MdRequest(std::uint8_t address, std::uint8_t op, const std::vector<std::uint8_t>& args,
                   std::vector<Outgoing>& out);
    bool TimerRequest(std::uint8_t op, std::vector<Outgoing>& out);
    void PowerOff(std::vector<Outgoing>& out);
    void PowerOn();
    // An answer of the unit at `address`, with its controls applied; false
    // when the unit keeps silent.
    bool Answer(std::uint8_t address, std::uint8_t code, const std::vector<std::uint8_t>& data,
                std::uint32_t delayMs, std::vector<Outgoing>& out);
    UnitControl& Control(std::uint8_t address);
    bool Present(std::uint32_t unitBit) const { return (m_s.units & unitBit) != 0; }

    Scenario& m_s;
    std::uint8_t m_savedMdState = 16;  // MD deck A's play state while the system is off
};

}  // namespace sim
