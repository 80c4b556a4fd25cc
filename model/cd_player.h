#pragma once
// The CD changer (bus address 0x90): up to five discs, identified by their
// keys in the CD disc database, with CD text read into new records. It
// reads the changer at start-up, follows its reports into slot states,
// track marks and play-mode fields, and tells the windows through hints.
#include <array>

#include "model/component.h"

struct DiscInfo;
struct TrackInfo;

// The changer's status: reply 0x70 to the status request, or report 0x9870.
struct CdStatus {
    int disc = 0;   // p0 × 256 + p1
    int track = 0;  // p2; 0 none (the unit's 255 and 254)
    int p3 = 0;
    BYTE playState = 0;  // 16 stopped, 17 playing, 18 paused, 19 changing discs
    BYTE p5 = 0;
    BYTE changer = 0;   // bits 4-5: 0x10 busy; high nibble 0x20 settled
    BYTE playMode = 0;  // bits 0-2 repeat, 3-4 play order, 5 disc range
    BYTE p8 = 0;
    BYTE p9 = 0;

    static constexpr int kSize = 10;
    static CdStatus FromPayload(const BYTE* p);
};

// One disc's TOC: reply or report 0x71.
struct CdTocRecord {
    int disc = 0;     // q0 × 256 + q1
    BYTE loaded = 0;  // 0 no disc, 0xFF not readable now, else readable
    BYTE first = 0;
    BYTE last = 0;
    BYTE time[4] = {};  // q5-q8: q6 minutes, q7 seconds
    BYTE cdText = 0;    // any of bits 0x30: the disc carries CD text
    BYTE ready = 0;     // 0 not ready; high nibble 0x20 block 1, 0x30 block 2, 0x40 both

    static constexpr int kSize = 11;
    static CdTocRecord FromPayload(const BYTE* q);
    bool HasCdText() const { return (cdText & 0x30) != 0; }
};

class CCdPlayer : public CComponent {
public:
    static constexpr int kAddress = 0x90;
    static constexpr int kErrDbcsTitle = -8009;
    static constexpr int kErrPlayOrder = -8042;

    // Waits of the start-up read and the reports.
    static constexpr int kSettlePasses = 150;
    static constexpr int kSettleFirstMs = 1000;
    static constexpr int kSettleSecondMs = 500;
    static constexpr int kStopSettleMs = 200;
    static constexpr int kResetOrderMs = 500;
    static constexpr int kTrayWaitMs = 3000;

    CCdPlayer(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
              CDiscDatabase* database);
    ~CCdPlayer() override;

    int Init() override;
    int OnNotify(WPARAM code, LPARAM key) override;
    int Play() override;
    int PlayTrack(int disc, int track) override;
    int Pause() override;
    int PauseAt(int disc, int track) override;
    int Eject(int disc) override;
    void ResetPlayOrder() override;
    int GetTime(int disc, int which) override;
    int SetDiscSubText(int flag, const std::string& text, int disc) override;
    int SetDiscTitle(int flag, const std::string& text, int disc) override;
    int SetTrackTitle(int flag, int track, const std::string& text, int disc) override;
    int GetTrackCount(int disc) override;
    int GetSlotCount() override;
    void ReloadDisc() override;
    BYTE GetPlayState() override;
    int IsDiscPresent(int disc) override;
    int SetPlayMode(int type, int value) override;
    int IsReady(int disc) override;
    // The disc the program asked to play, until the changer answers or is
    // found silent; the windows and the bar show it meanwhile.
    int GetCurrentDisc() override;

    int GetReportedPlayOrder() const { return (m_status.playMode >> 3) & 0x03; }
    // The current disc's text into a new database record (busy meanwhile
    // when flag is set); the record index, or -1 / -10005 when stopped.
    int ReadDiscTextBusy(int flag);
    int ReadDiscText();
    int RefreshStatus();
    static void BuildDiscKey(const CdTocRecord& toc, DiscKey& key);

    // The decoding of a status report; the registration controller runs it
    // on the reports it claims during a dubbing run.
    void DecodeStatus(const BYTE* payload);
    // The repeat bits of the play-mode fields, as a dubbing run sets them.
    void SetRepeatModeField(int bits) { m_repeatMode = bits; }
    // The requests of a CD synchro run, their results as the requests give
    // them: the dubbing control (0xDB [unit][value]), a program step (0xDD
    // [unit][disc][track][0], not waiting for the steps' reports) and the
    // play-mode byte (0xC7 [value][0][0]).
    int ControlDubbing(int unit, int value);
    int SendDubbingStep(int unit, int disc, int track);
    int SendPlayModeByte(int value);
    const CdStatus& GetCdStatus() const { return m_status; }
    const CdTocRecord& GetToc(int disc) const;
    // A changer that fell silent during its start-up read is told once, as
    // in use, when the start-up is over; nothing when it answered since.
    void TellSilenceAtStart();
    int GetPendingEject() const { return m_pendingEject; }

private:
    int ReadCdDiscText(DiscInfo& info, int block);
    int ReadCdTrackText(TrackInfo& info, int block, int track);
    static bool HasTextBlock(const CdTocRecord& toc, int block);
    // What a first read stores of track t of the current disc: its CD text
    // or the default names, and its length. 0, or what the read returns
    // when stopped (-1, -10005).
    int ReadTrackInfo(const CdTocRecord& toc, int t, TrackInfo& track);
    void OnDiscLoaded();
    void OnStatusReport(const CdStatus& status);
    void OnDiscChanging();
    void OnPlayModeChanged(BYTE previous);
    void OnStopped();
    void OnTocReport(const CdTocRecord& toc);
    void OnTrayOpened();
    void OnTrayClosed();
    void OnTime(const BYTE* data, int length);

    // A status the unit sent, checked and stored; false (and logged) when
    // it names a disc the changer cannot hold.
    bool TakeStatus(const CdStatus& status);
    int ReadStatus();
    int ReadToc(int slot);
    // The key of the slot's TOC looked up: words, record and current record
    // when found; true when found.
    bool LookUpDisc(int slot);
    bool IsPlayingOrPaused() const;
    int Configuration() const;
    // The disc of a short report payload; 0 (and logged) outside 1 to 5.
    int ReportedDisc(LPARAM key, WPARAM code) const;
    // After a request for another disc: a status read shows whether the
    // changer still answers. A silent one is told to the user once (until
    // it answers again) and the windows go back to the disc it last named.
    int ConfirmDiscRequest(int disc, int sent);
    // The changer's silence, said once until it answers again.
    void TellSilenceOnce();

    CdStatus m_status;
    int m_discCount = 0;
    int m_requestedDisc = 0;
    bool m_silenceTold = false;
    bool m_silentAtStart = false;
    std::array<CdTocRecord, kSlotCount> m_toc{};
};
