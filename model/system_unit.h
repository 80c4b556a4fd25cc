#pragma once
// The device object of the system as a whole (bus address 0xC0): which
// model is connected and how its inputs are switched (configuration), which
// functions it has and which unit input each one uses, the current
// function, the system unit's reports and the power-off sequence.
#include <array>
#include <string>

#include "link/device_records.h"
#include "model/device.h"
#include "model/update_sink.h"

class CSystemUnit : public CDevice {
public:
    static constexpr int kAddress = 0xC0;
    static constexpr int kFunctionCount = 13;
    static constexpr int kModelCount = 13;
    static constexpr int kNoConnectedRow = 12;
    static constexpr int kNone = 255;

    // FunctionIndex values the unit treats specially.
    static constexpr int kFunctionCd = 0;
    static constexpr int kFunctionMd = 1;
    static constexpr int kFunctionPcCd = 9;
    static constexpr int kFunctionFileMedia = 10;

    // Configurations: how the inputs are switched.
    static constexpr int kConfigMdHub = 0;     // no system unit; MD deck A switches
    static constexpr int kConfigMdSwitch = 1;  // MD deck A switches, CD changer present
    static constexpr int kConfigSystem = 2;    // the system unit switches

    // Flags.
    static constexpr DWORD kFlagCd = 0x1;
    static constexpr DWORD kFlagMd = 0x2;
    static constexpr DWORD kFlagTape = 0x8;
    static constexpr DWORD kFlagTuner = 0x10;
    static constexpr DWORD kFlagFunction4 = 0x100;
    static constexpr DWORD kFlagFunction5 = 0x200;
    static constexpr DWORD kFlagFunction6 = 0x400;
    static constexpr DWORD kFlagFunction7 = 0x800;
    static constexpr DWORD kFlagFunction8 = 0x1000;
    static constexpr DWORD kFlagDvd = 0x2000;
    static constexpr DWORD kFlagVideo = 0x4000;
    static constexpr DWORD kFlagPcCd = 0x10000;
    static constexpr DWORD kFlagFileMedia = 0x20000;
    static constexpr DWORD kFlagTapeUnit = 0x1000000;  // unit 0xA4 counts as TAPE
    static constexpr DWORD kFlagSystemUnit = 0x2000000;
    static constexpr DWORD kFlagTimer = 0x4000000;

    // Messages to the main window.
    static constexpr UINT kMsgQuit = WM_USER + 13;
    static constexpr UINT kMsgEndDialog = WM_USER + 15;

    // Time the unit takes to follow an input switch before it is asked.
    static constexpr int kSelectSettleMs = 200;
    static constexpr int kSelectChecks = 4;

    CSystemUnit(CommDriver* driver, CUpdateSink* document);
    ~CSystemUnit() override;

    int Init() override;
    int OnNotify(WPARAM code, LPARAM key) override;

    int GetCurrentFunction(int& out) const;
    int SelectFunction(int function);
    int SelectFunctionAndWait(int function, int& out);
    int GetDestinationCode(int& out);
    int QueryStatus(std::array<BYTE, 6>& record);
    int GetModelName(std::string& text);
    void PowerOff();
    int WaitForPowerOffAck();
    // data: MD deck A's status report 0x70 (13 bytes).
    int OnMdPowerOffStatus(const BYTE* data, int length);

    int GetInputCode(int function) const;
    int SetInputCode(int function, int input);
    int FindFunctionByInput(int input) const;
    void ClaimInput(int input, int function);
    int FindPcFunctionByInput(int input) const;
    DWORD GetFlags() const { return m_flags; }
    // The document drops the PC CD function when the drive does not start.
    void ClearFlags(DWORD bits) { m_flags &= ~bits; }
    int GetFunctionName(int function, std::string& text) const;
    static int FindModel(const std::string& name);

    int GetConfiguration() const { return m_configuration; }
    int GetModelIndex() const { return m_modelIndex; }
    bool IsUnlisted() const { return m_unlisted != 0; }
    bool IsPowerOffStarted() const { return m_powerOff != 0; }
    // The first function table: the input a function has now.
    int GetCurrentInput(int function) const;

private:
    int InitListed(int row, int attend);
    int InitUnlisted(int attend);
    void ApplyMdInputs(bool bothPcEntries);
    void Give(int function, int input);
    void ReadCurrentFunction();
    // The function the unit's direct answer names.
    int FunctionOfQueriedInput(int input) const;
    void StopDevice(DeviceSlot slot);
    bool HasDevice(DeviceSlot slot) const;
    void Broadcast(int code, int value);
    void RunRemotePowerOff();
    HWND MainWindow() const;

    int m_configuration = kConfigSystem;
    bool m_systemAnswered = true;  // the system unit answered the attention request
    DWORD m_flags = 0;
    int m_unlisted = 0;
    std::string m_modelText;
    int m_modelIndex = -1;
    int m_powerOff = 0;
    std::array<BYTE, 4> m_lastReport{};
    bool m_haveReport = false;  // no 0x70 report seen yet
    int m_currentFunction = kNone;
    std::array<int, kFunctionCount> m_input{};  // first table
    std::array<int, kFunctionCount> m_code{};   // second table
    MdInfo m_mdInfo{};
};
