#pragma once
// The command object of one bus address: builds each request, hands it to
// the link driver and, for the requests that expect an answer, waits for the
// reply code from the unit's reply address (the address with bit 0x08 set)
// while the user interface stays live, re-sending once after the timeout.
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/device_records.h"
#include "platform/core/types.h"

class CommDriver;

class CDeviceCmd {
public:
    static constexpr int kErrNoReply = -10000;
    static constexpr int kErrRefused = -10001;
    static constexpr int kErrTextTooLong = -10002;
    static constexpr int kErrClosed = -10004;
    static constexpr int kErrAborted = -10005;
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kSynchroTimeoutMs = 30000;
    static constexpr int kRequestSize = 64;
    // What Receive fills: [length][address][code][data...].
    static constexpr int kReplySize = 66;
    static constexpr int kTitleChunk = 16;
    static constexpr int kMaxTextChunks = 255;

    CDeviceCmd(int address, CommDriver* driver);
    virtual ~CDeviceCmd();
    CDeviceCmd(const CDeviceCmd&) = delete;
    CDeviceCmd& operator=(const CDeviceCmd&) = delete;

    int SetTimeout(int ms);
    int GetTimeout() const { return m_timeout; }
    // Requests left unanswered so far (timed out after the re-send, not
    // refused): a start-up read stops asking a unit that fell silent.
    int GetNoReplyCount() const { return m_noReplyCount; }
    int GetAddress() const { return m_address; }
    // Bits a 0xC7 frame reported during a Transact; the MD deck reads and
    // clears them after an edit.
    int m_statusBits = 0;

    // request: [count][address][opcode][arguments], length = count + 1. The
    // reply buffers hold kReplySize bytes. stopCode 0: none.
    int Transact(const BYTE* request, int length, BYTE replyCode, BYTE stopCode = 0);
    int TransactReply(const BYTE* request, int length, BYTE replyCode, BYTE* reply,
                      BYTE stopCode = 0);
    int WaitReply(BYTE replyCode, BYTE stopCode = 0);
    int WaitReplyInto(BYTE replyCode, BYTE* reply, BYTE stopCode = 0);
    // The next reply of an exchange whose caller holds the reply-wait bracket.
    int WaitNextReply(BYTE replyCode, BYTE* reply, BYTE stopCode = 0);

    // The unit's input numbering (0 to 14) and its input codes.
    static int InputCode(int input);       // -1 outside 0 to 14
    static int MapUnitFunction(int code);  // 255 for a code that names none

    // Transport.
    int Play();
    int Stop();
    int Pause();
    int Record();
    int NextTrack();
    int PrevTrack();
    int FastForward();
    int FastReverse();
    int EndSearch();
    int Eject(int disc);
    int EjectCurrent();
    void SetPower(BOOL on);
    int SetEditMode(int mode);
    int SetTimeMode(int mode);
    int SendOpA1(int value);
    int SendOpC7(int a, int b, int c);
    int SendOpC8(int value);
    int PlayTrack(int disc, int track, int x);
    int CueTrack(int disc, int track, int x);
    int SendOpC0(int value);

    // Identity and capabilities.
    int ReadModelName(std::string& text);
    int QueryCapability(int& out1, int& out2, int& out3, int index);

    // Texts and times.
    int ReadText(int number, int item, int variant, std::string& text);
    int ReadTextAlt(int number, int variant, std::string& text);
    int ReadTrackTime(int number, int track, TrackTime& out);
    void AnnounceComponent(int on);

    // Dubbing.
    int StartDubbing(int a, int b, int c, int d, BOOL wait);
    int ControlDubbing(int a, int b);

    // System unit.
    int GetStatus(std::array<BYTE, 6>& out);
    int GetUnitState(std::array<BYTE, 4>& out);
    int SelectInput(int input);
    int GetCurrentFunction(int& out);
    int GetVolume(int& out);
    int SetVolume(int value);
    int StepVolume(int direction);
    int QueryOp6B(int& out);

    // CD changer.
    int ReadDiscList(int count, std::vector<DiscListRecord>& records);
    int GetChangerStatus(ChangerStatus& out);
    int GetCdPlayState(CdPlayState& out);
    int GetCdToc(int disc, CdToc& out);

    // MD decks.
    int GetMdInfoShort(MdInfo& out);
    int GetMdInfo(MdInfo& out, BOOL longForm);
    int GetDiscInfo(MdDiscInfo& out);
    int GetTrackInfo(int track, MdTrackInfo& out);
    int SetRecordSetting(int item, int value);
    int EditTrack(MdRangeRecord& record, BOOL wait);
    int UndoEdit(const MdRangeRecord& record);
    int BeginDivide(DividePoint& out);
    int ConfirmEdit(BOOL flag);
    int SetDividePosition(int position, int a, int b);
    int EditStep1(int track);
    int EraseTracks(const EraseList& list);
    int EditStep2(int a, int b);
    int BeginCombine(int a, int b);
    int ConfirmCombine(int a, int b, BOOL flag);
    int GetPointInfo(int a, PointInfo& out);
    int EraseAB(int a, BOOL flag);
    int SetPoint(int a, int b, int c, int d);
    int ConfirmMove();
    int WriteTitle(int number, int a, int b, const std::string& text);
    int QueryTitleSpace(int number, int a, int b, int& out);
    int GetTimeValue(int number, int& out);
    int ControlSynchro(int a, int b, int c, int mode);
    int GetMdMode(int& out);
    int SetInputSource(int a, int b);
    int SendOpC2(int a, int b);
    int GetFadeTime(int which, int& out);
    int SetFadeTime(int which, int value);
    int GetRecordLevel(int& out);
    int SetRecordLevel(int value);
    int CancelEdit();
    int GetLevelValue(int a, int& out);
    int ExchangeLevelValue(int a, int& io);
    int SendOp0B();

    // Timer unit.
    int GetTimerStatus(std::array<BYTE, 2>& out);
    int SetTimerProgram(const TimerProgram& program);
    int GetTimerState(std::array<BYTE, 4>& out);
    int SelectTimerProgram(int number);
    int ReadTimerProgram(TimerProgram& program);
    int GetStandbySetting(int& out);
    int GetClock(ClockSettings& clock);
    int SetClock(const ClockSettings& clock);

    // Tuner.
    int TuneUp(int kind);
    int TuneDown(int kind);
    int SendOp0C();
    int SelectBand(int band);
    int RequestStatus();
    int SetOnOff(BOOL flag);
    int GetTunerStatus(TunerStatusReply& out);
    int GetTunerInfo(TunerInfo& out);
    int ReadPreset(TunerPresetRecord& preset);
    int WritePreset(const TunerPresetRecord& preset);
    int QueryOpDD(int& out);
    int SendOpDE(int value);
    int TuneFrequency(const TunerPresetRecord& preset);
    int SetTunerOption(int index, int value);

private:
    enum WaitFlags : unsigned {
        kWaitStatusBits = 1,  // 0xC7 frames add to the status bits
        kWaitOwnOpcode = 2,   // a refusal counts only when it names the request
        kWaitAborted = 4,     // the aborted link ends the wait
        kWaitResend = 8,      // one re-send after the first timeout
        kWaitBracket = 16,    // the wait lowers and raises the reply-wait counter
    };
    int RunWait(const BYTE* request, int length, BYTE replyCode, BYTE* reply, BYTE stopCode,
                unsigned flags);
    // Builds m_request from the opcode and arguments; returns its length.
    int Build(std::initializer_list<int> bytes);
    int SendRequest(int length);
    int SendOnly(std::initializer_list<int> bytes);
    int Ask(std::initializer_list<int> bytes, BYTE replyCode, BYTE* reply);
    int AskT(std::initializer_list<int> bytes, BYTE replyCode);
    void Log(const std::string& line);
    bool IsCd() const { return m_address >= 0x90 && m_address <= 0x92; }
    bool IsMd() const { return m_address == 0xB0 || m_address == 0xB1; }
    int ReadTextChunks(int variant, int textOffset, const std::function<int(int)>& build,
                       std::string& text);
    int ReadTrackTimeExchange(int number, int track, BYTE replyCode, BYTE stopCode, bool md,
                              TrackTime& out);

    int m_address;
    BYTE m_request[kRequestSize] = {};
    CommDriver* m_driver;
    int m_timeout = kDefaultTimeoutMs;
    int m_noReplyCount = 0;
};
