#pragma once
// The tuner of the component system (bus address 0xC1). Not a component: it
// has its own command object, the tuner's capabilities (how many preset
// memories each band has), its status and the frequencies of its preset
// memories, band by band. The windows read the status through it and send
// the tuner's commands through it; a status report becomes a document hint
// and a message to one registered window.
#include <array>
#include <memory>
#include <string>

#include "platform/core/types.h"

class CommDriver;
class CDeviceCmd;
class CUpdateSink;

// The tuner's current status.
struct TunerStatus {
    BYTE presetBand = 255;    // low nibble: the band whose count bounds the preset number
    BYTE presetNumber = 255;  // from 1; 255 none
    BYTE modeFlags = 0;       // bits 0-4 from the flag byte, 5-6 the tuning mode
    BYTE band = 255;          // band code 0-6
    int frequency = 0;        // FM in 10 kHz, the other bands in kHz
};

// One preset memory as the PC knows it.
struct TunerPreset {
    BYTE flags = 0;      // bits 0 and 1: mode bits 0 and 4 when last current
    int frequency = -1;  // -1: not read
};

// Capability record: byte 0 the flag bits (low nibble), bytes 1 to 7 the
// preset counts of bands 6 down to 0 (byte 7 FM, 6 AM, 5 LW, 4 MW, 3 SW).
using TunerCapabilities = std::array<BYTE, 8>;

// The bands the tuner has, as the band drop-downs list them.
struct TunerBandList {
    static constexpr int kSize = 3;
    struct Entry {
        std::string name;
        int code = 255;
    };
    std::array<Entry, kSize> entries;
    int count = 0;
};

class CTunerUnit {
public:
    static constexpr int kAddress = 0xC1;

    // Band codes.
    static constexpr int kBandFm = 0;
    static constexpr int kBandAm = 1;
    static constexpr int kBandLw = 2;
    static constexpr int kBandMw = 3;
    static constexpr int kBandSw = 4;
    static constexpr int kBandLast = 6;  // 5 TV and 6 UKV have no preset tables here
    static constexpr int kNextBand = 255;
    static constexpr int kNoPreset = 255;

    static constexpr int kFmPresets = 20;
    static constexpr int kOtherPresets = 10;
    static constexpr int kRowCount = 20;

    // To the notify window after a status or mode report (wParam 0, lParam 0).
    static constexpr UINT kMsgTunerChanged = WM_USER + 10;

    // Mode flag bits.
    static constexpr BYTE kModeTuning = 0x02;  // the bit whose change alone is not shown
    static constexpr BYTE kModeKept = 0x80;    // belongs to the caller

    // No command object for address 0 or without a driver. driver and
    // document are not owned.
    CTunerUnit(int address, CommDriver* driver, CUpdateSink* document);
    virtual ~CTunerUnit();
    CTunerUnit(const CTunerUnit&) = delete;
    CTunerUnit& operator=(const CTunerUnit&) = delete;

    // Reads capabilities, status, mode and every preset: 0 or the first
    // failing request's code (preset reads only leave their presets unread).
    virtual int Initialize();
    // Non-zero when the notification is the tuner's.
    virtual int OnNotify(WPARAM code, LPARAM param);

    int GetAddress() const { return m_address; }
    // The text of a request's result code, as the components word it.
    void GetErrorText(int code, std::string& text) const;
    CommDriver* GetDriver() const { return m_driver; }
    // The window that gets kMsgTunerChanged; nullptr for none.
    void SetNotifyWindow(HWND window) { m_notifyWindow = window; }
    HWND GetNotifyWindow() const { return m_notifyWindow; }
    // Status and mode again; the mode query's result.
    int RefreshStatus();

    // Reading, no device traffic.
    void GetCapabilities(TunerCapabilities& out) const;
    void GetStatus(TunerStatus* out) const;
    int GetPresetCount(int band) const;
    int GetPresetFrequency(int band, int n) const;
    int GetBand() const;
    int GetPresetNumber() const;
    int GetFrequency() const { return m_status.frequency; }
    WORD GetPresetRowWord(int n) const;
    int GetBandList(TunerBandList& list) const;

    // Local state.
    void SetPresetRowWord(int n, WORD word);
    // Keeps the status's preset band byte and number; returns them.
    void RememberCurrentPreset(int& band, int& preset);
    void ForgetRememberedPreset();
    int GetRememberedBand() const { return m_rememberedBand; }
    int GetRememberedPreset() const { return m_rememberedPreset; }

    // Commands: one request each, no reply awaited unless said; the
    // request's code.
    int SelectBand(int band);  // kNextBand: the next one
    int SendCommand04();
    int SendCommand05();
    int SendCommand06();
    int SendCommand07();
    int PresetUp();
    int PresetDown();
    int SendCommand0A();
    int SendCommand0B();
    int SendCommand0C();
    int RequestStatus();  // the answer comes as a status report
    int SendCommand50(int band, int frequency);
    int SendCommand51(int index, int value);
    int SendCommandDE(int value);
    // Stores the current frequency in preset n of the band (waits for the
    // acknowledgement), then reads that preset back.
    int WritePreset(int band, int n);
    // Reads preset n of band 0-4 from the tuner; nothing for another preset.
    int ReadPreset(int band, int n);
    // Every preset of every band again, under the wait cursor.
    void ReadAllPresets();

private:
    // The preset of band 0-4 numbered n (1 to the band's count); nullptr
    // for any other.
    TunerPreset* Preset(int band, int n);
    const TunerPreset* Preset(int band, int n) const;
    void ClearState();
    int ReadCapabilities();
    int ReadStatus();
    int ReadMode();
    // Stores a status (the 0x0F reply or a 0x70 report) and marks the
    // current preset.
    void StoreStatus(int presetBand, int presetNumber, int flagByte, int frequency);
    void OnStatusReport(LPARAM key);
    void NotifyWindow();
    int NoCommand() const;

    int m_address;
    std::unique_ptr<CDeviceCmd> m_cmd;
    CUpdateSink* m_document;
    CommDriver* m_driver;
    HWND m_notifyWindow = nullptr;
    TunerCapabilities m_caps{};
    TunerStatus m_status;
    std::array<TunerPreset, kOtherPresets> m_am;
    std::array<TunerPreset, kFmPresets> m_fm;
    std::array<TunerPreset, kOtherPresets> m_sw;
    std::array<TunerPreset, kOtherPresets> m_mw;
    std::array<TunerPreset, kOtherPresets> m_lw;
    std::array<WORD, kRowCount> m_rowWords{};
    int m_rememberedBand = 0;
    int m_rememberedPreset = 0;
};
