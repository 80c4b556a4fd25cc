#pragma once
// The five-disc CD changer at 0x90 (its slots answer at 0x91 to 0x95): it
// reads out its discs (TOC, track times, CD text), plays them in simulated
// time with the reports a real changer sends (status 0x70, track 0x50, time
// 0x51, disc loaded 0x52 to 0x54, TOC 0x71, disc list 0x72, tray 0x20 and
// 0x21), changes discs with busy states, opens and closes its tray.
#include "sim/unit.h"

namespace sim {

class CCdChanger : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0x90;
    explicit CCdChanger(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
    void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) override;
    std::uint64_t NextChangeMs() const override;

    // At the unit: the tray of a slot opens (0: the current disc's), and
    // closes with a disc in it or none.
    void OpenTray(int slot, std::vector<Outgoing>& out);
    void CloseTray(const Disc* disc, std::vector<Outgoing>& out);
    // The deck of a dubbing run starts or cancels the synchro program.
    void OnSynchro(SynchroEvent event, std::vector<Outgoing>& out);

private:
    // The request's answer, from the address it came to.
    bool Serve(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);

    // What a disc change ends in.
    enum class Then { kStop, kPlay, kCue };

    CdChangerState& Cd() { return State().cd; }
    const Disc* DiscAt(int slot);
    bool Playable(int slot);
    int LastTrack(const Disc& d) const;
    std::uint32_t Length(const Disc& d, int track) const;
    bool Busy() const;

    Bytes Status();
    Bytes Toc(int slot);
    Bytes DiscList();
    Bytes Time();
    void Report(std::uint8_t code, const Bytes& data, std::vector<Outgoing>& out);
    void ReportStatus(std::vector<Outgoing>& out) { Report(0x70, Status(), out); }
    Bytes DiscBytes(int disc) const {
        return {static_cast<std::uint8_t>(disc >> 8), static_cast<std::uint8_t>(disc & 0xFF)};
    }

    void Text(const Bytes& args, std::vector<Outgoing>& out);
    void TrackTime(const Bytes& args, std::vector<Outgoing>& out);
    void Eject(int slot, std::vector<Outgoing>& out);
    // Goes to disc and track (0 the first) and plays, cues or stops there.
    void GoTo(int disc, int track, Then then, std::vector<Outgoing>& out);
    void FinishChange(std::vector<Outgoing>& out);
    void StartAt(int track, Then then, std::vector<Outgoing>& out);
    void StopHere(std::vector<Outgoing>& out);
    void Tick(std::vector<Outgoing>& out);
    void EndOfTrack(std::vector<Outgoing>& out);
    // The next disc after the current one that can be played; 0 none.
    int NextDisc();

    std::uint64_t m_now = 0;
    std::uint64_t m_startMs = kNever;  // the first moment the changer ran
    bool m_settled = false;            // the start-up busy time is over
    std::uint64_t m_changeDoneMs = kNever;
    int m_changeTrack = 0;
    Then m_changeThen = Then::kStop;
    bool m_trayChange = false;  // the change loads a disc just put in
    std::uint64_t m_nextTickMs = kNever;
    int m_search = 0;  // +1 forward, -1 back, 0 none

    // The synchro program (cd_dubbing.cpp): 0xDD adds a step, 0xDB [unit][0]
    // cancels; deck A starts it, and the changer tells the deck where each
    // track of it begins and ends.
    bool DubbingRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    void PlayStep(std::vector<Outgoing>& out);
    // A track of the program ended: the next track of a whole disc, the next
    // step, or the end.
    void ProgramTrackEnded(std::vector<Outgoing>& out);
    // A stop that ends a running program tells the deck.
    void EndProgram(std::vector<Outgoing>& out);
    std::size_t m_step = 0;
    std::uint64_t m_programStartMs = 0;
};

}  // namespace sim
