#pragma once
// The simulated component system: the interface kit and the units on its
// bus, served in a thread of its own on the master side of a pseudo-terminal
// (serial, the program opens the slave as $TESSALY_COM1) or on a listening
// SOCK_SEQPACKET socket (USB, $TESSALY_USB_SOCKET; one packet is one 64-byte
// transfer).
//
//     sim::Scenario s;                       // or sim::BuiltinScenario("QX-A190", s)
//     sim::CSimulator sim(s);
//     ASSERT_EQ(sim.Start(), 0);
//     setenv(sim.GetEnvName().c_str(), sim.GetDevicePath().c_str(), 1);
//     ... run the link against it ...
//     EXPECT_GE(sim.Log().WaitFor(sim::FromProgram({0x04, 0x00, 0x60, 0x0A, 0xF0}), 5000), 0);
//
// A pty has no modem lines, so the DTR pulses that reset a serial kit do not
// arrive (setting DTR on the slave fails with ENOTTY): the kit takes the
// program opening the slave as the reset, and deck A's EF follows the first
// attention answers after it (300 ms later). On USB the reset frame 00 60 00
// brings one F0 per unit, the send delay 00 60 11 (unless the scenario says
// -1) and, 1000 ms after the reset, the EF. A scenario can move the EF
// before the program's wait for it or past it (MdDeckState::efTiming).
//
// Every method is safe from any thread. Durations are the system's
// milliseconds (clk::), so a scaled clock runs the simulator fast as well.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/frame_log.h"
#include "sim/scenario.h"

namespace sim {

// Results of CSimulator::Start.
constexpr int kSimErrRunning = -20100;  // already started
constexpr int kSimErrPty = -20101;      // no pseudo-terminal
constexpr int kSimErrSocket = -20102;   // the socket did not listen

class CSimulator {
public:
    explicit CSimulator(const Scenario& scenario);
    ~CSimulator();  // stops
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;

    int Start();
    void Stop();  // idempotent; closes the line and joins the thread
    bool IsRunning() const;

    Transport GetTransport() const;
    // The pty slave's path (serial) or the socket's path (USB).
    std::string GetDevicePath() const;
    // "TESSALY_COM1" or "TESSALY_USB_SOCKET": the variable that points the program here.
    std::string GetEnvName() const;
    // The program has the slave open / is connected to the socket.
    bool IsLineOpen() const;
    bool WaitLineOpen(std::uint32_t timeoutMs) const;

    CFrameLog& Log();

    // The live state: a copy, or a change made under the simulator's lock.
    Scenario GetState() const;
    void Modify(const std::function<void(Scenario&)>& change);

    // Per-unit controls, by bus address (0x90, 0xB0, 0xB1, 0xC0, 0xC1, 0xC2 ...).
    void SetSilent(std::uint8_t address, bool silent);
    // Silent for ms from now, then answering again as before.
    void SetSilentFor(std::uint8_t address, std::uint32_t ms);
    void SetLate(std::uint8_t address, std::uint32_t ms);
    // code 0x0E or 0x0F refuses the opcode with [code][opcode]; 0 answers it again.
    void SetRefusal(std::uint8_t address, std::uint8_t opcode, std::uint8_t code);
    // Spoils the next `count` answers of the unit (-1: all until cleared).
    void SetAnswerFault(std::uint8_t address, AnswerFault fault, int count = 1,
                        std::vector<std::uint8_t> garbage = {});
    // A refusal, silence or disc exchange that comes partway through an
    // operation, once the unit has taken the switch's requests.
    void AddSwitch(std::uint8_t address, const PartwaySwitch& partway);
    void ClearControls(std::uint8_t address);

    // Every later write toward the program in pieces of `piece` bytes, gapMs
    // apart (0 = whole frames again). Serial only: a USB packet stays whole.
    void SetSplitWrites(std::size_t piece, std::uint32_t gapMs);

    // An unsolicited report [L][60][replyAddress][code][data], after delayMs.
    void SendReport(std::uint8_t replyAddress, std::uint8_t code,
                    const std::vector<std::uint8_t>& data, std::uint32_t delayMs = 0);
    // Bytes exactly as given: one write (serial) or one packet (USB).
    void SendRaw(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs = 0);
    // The kit's send-delay message 00 60 11 hi lo (USB).
    void SendSendDelay(std::uint16_t value);
    // The link goes away under the program: serial closes the master side
    // (for good), USB drops the connection (a new one is accepted).
    void CloseLink();
    // The user switches the system off at the unit: the report C8 2F, then
    // MD deck A's D8; the units are silent until a power-on (0x2E).
    void SwitchOff();
    // At the CD changer: the tray of a slot opens (0: the current disc's),
    // and closes with a disc in that slot or (nullopt) none.
    void CdOpenTray(int slot);
    void CdCloseTray(const std::optional<Disc>& disc);
    // At an MD deck (0xB0 or 0xB1): an edit of its current disc, another
    // disc of a changer loaded (to stop, play or cue at `track`, or to record
    // on), the disc in the current slot exchanged, the REC and STOP buttons.
    // False when the deck does not take it now (busy, recording, no such
    // disc or track, a protected disc).
    bool MdEditOnDeck(std::uint8_t address, const MdEdit& edit);
    bool MdChangeDisc(std::uint8_t address, int slot, MdAfterChange then, int track = 1);
    // The disc put in may be the one last taken out of slot takenOutOf.
    bool MdExchangeDisc(std::uint8_t address, const MdDisc& disc, int takenOutOf = 0);
    bool MdPutInDisc(std::uint8_t address, const MdDisc& disc);
    bool MdEject(std::uint8_t address, int slot);
    bool MdRecordButton(std::uint8_t address);
    bool MdStopButton(std::uint8_t address);
    // At an MD deck: its recording level of an input turned (tenths of a dB,
    // -32768 no signal); reported when that input is the recording input.
    bool MdTurnInputLevel(std::uint8_t address, int input, std::int16_t level);
    // At the timer unit: a program starts (non-zero) or ends (0); the unit
    // reports its masks.
    void TimerSetActive(std::uint8_t active);
    // At the tuner: its band button, until `band` (0 FM ... 4 SW); false when
    // it has no such band.
    bool TunerBandButton(int band);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace sim
