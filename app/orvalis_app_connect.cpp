// The connection at start-up: opens the link, makes sure MD deck A lets the
// program start, reads the model's name, decides whether the program can
// serve the model and waits for the units it needs.
#include <algorithm>
#include <array>

#include "app/orvalis_app.h"
#include "app/recording_start_dlg.h"
#include "app/sf_edit_active_dlg.h"
#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/gui/message_box.h"

namespace {

// The position in this table is the model's row: LookUpModel stores it in m_modelIndex and
// NeededUnits switches on it. Inserting or reordering names shifts every later row, so the cases
// there must change with it. "QX-A140", for example, is row 9 and "Dummy" is row 12.
constexpr const char* kModelNames[COrvalisApp::kModelCount] = {
    "QX-A230", "QX-A220", "QX-A210", "QX-A200", "QX-A190", "QX-A180", "QX-A170",
    "QX-A160", "QX-A150", "QX-A140", "QX-A130", "QX-A120", "Dummy",
};

// Models outside the table that the program serves without asking the units.
constexpr const char* kAcceptedUnlisted[] = {"QX-A110", "QX-A100"};

constexpr int kMdA = 0xB0;
constexpr int kSystemUnit = 0xC0;
constexpr BYTE kCodeEf = 0xEF;
constexpr int kRecording1 = 0x15;
constexpr int kRecording2 = 0x16;
constexpr int kSfEditMode = 4;
// A capability answer with d5 >= 1 and d6 above this asks for another program.
constexpr int kCapabilityLimit = 5;
// How long the presence wait sleeps between looks when nothing wakes it.
constexpr int kPresenceSliceMs = 50;

// Units asked for their capability, in this order (attendance bit, address).
constexpr std::array<std::pair<int, int>, 7> kCapabilityOrder = {{
    {COrvalisApp::kUnitSystem, 0xC0},
    {COrvalisApp::kUnitCd, 0x90},
    {COrvalisApp::kUnitMdA, 0xB0},
    {COrvalisApp::kUnitTuner, 0xC1},
    {COrvalisApp::kUnitTimer, 0xC2},
    {COrvalisApp::kUnit40, 0x40},
    {COrvalisApp::kUnit50, 0x50},
}};

// The condition is never true, so the wait ends only by its time, while messages go on being
// handled.
void PumpFor(int ms) {
    msg::GetPump().WaitWhilePumping([] { return false; }, ms);
}

}  // namespace

const char* COrvalisApp::ModelName(int row) {
    return row >= 0 && row < kModelCount ? kModelNames[row] : nullptr;
}

// The case numbers are rows of kModelNames. A row without a case, such as 12, needs no unit, and
// WaitForComponents then succeeds at its first look.
int COrvalisApp::NeededUnits(int row) {
    switch (row) {
        case 0:
        case 9:
        case 11:
            return kUnitCd | kUnitMdA | kUnitSystem | kUnitC3 | kUnitTuner | kUnitTimer;
        case 1:
        case 2:
            return kUnitCd | kUnitMdA | kUnitSystem | kUnitTuner | kUnitTimer;
        case 3:
        case 10:
            return kUnitCd | kUnitMdA;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            return kUnitMdA;
        default:
            return 0;
    }
}

// Compares m_modelName, so the name must be stored first. A miss leaves the row at -1, which
// WaitForComponents takes as the sign to ask the units themselves what to expect.
int COrvalisApp::LookUpModel() {
    for (int row = 0; row < kModelCount; ++row) {
        if (m_modelName == kModelNames[row]) {
            m_modelIndex = row;
            return 1;
        }
    }
    m_modelIndex = -1;
    return 0;
}

bool COrvalisApp::LinkAborted() const {
    return m_pDriver != nullptr && m_pDriver->IsAborted() != 0;
}

void COrvalisApp::GoOnWithoutConnection() {
    m_currentInput = kInputFileMedia;
    m_presence = 0;
    m_modelIndex = kNoConnectionRow;
    m_modelName = kNoConnectedName;
}

// Turns the user's answer into the next step for ConnectDevice. Both retry values start another
// pass, but closeOnRetry must be set once Open has succeeded, so that the next pass opens a closed
// driver. Ignore counts as kConnectOk, with the model fields set for running without a connection.
COrvalisApp::Attempt COrvalisApp::AskAbortRetryIgnore(UINT textId, bool closeOnRetry, int& result) {
    switch (AppMessageBox(textId, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION)) {
        case IDRETRY:
            if (closeOnRetry) {
                m_pDriver->Close();
                return Attempt::kRetryClosed;
            }
            return Attempt::kRetry;
        case IDIGNORE:
            GoOnWithoutConnection();
            result = kConnectOk;
            return Attempt::kWithoutLink;
        default:
            // Abort, and a box that could not be shown: giving up is the
            // answer that changes nothing on the units.
            result = kConnectFailed;
            return Attempt::kDone;
    }
}

int COrvalisApp::ConnectDevice() {
    m_unlistedModel = 0;
    m_port = profile::GetProfileInt("MainBar", "Port", 0);
    // Port 0 means that none is stored yet. The USB port is then taken and written back, so the
    // next start reads it.
    if (m_port == 0) {
        m_port = CommDriver::kPortUsb;
        profile::WriteProfileInt("MainBar", "Port", m_port);
    }
    if (m_pDriver == nullptr) {
        m_pDriver = std::make_unique<CommDriver>(m_startMode);
    }
    // The same driver object serves each pass. Only kDone and kWithoutLink leave the loop, and
    // only with them is the result used.
    for (;;) {
        int result = kConnectFailed;
        const Attempt attempt = ConnectOnce(result);
        if (attempt == Attempt::kDone || attempt == Attempt::kWithoutLink) {
            return result;
        }
    }
}

// Makes one pass from opening the port to the wait for the units. An aborted link is looked for
// after the exchanges with the units, so that it ends the pass without a question to the user.
COrvalisApp::Attempt COrvalisApp::ConnectOnce(int& result) {
    CommDriver& driver = *m_pDriver;
    if (driver.Open(m_port) != 0) {
        return AskAbortRetryIgnore(kTextKitNoAnswer, false, result);
    }
    driver.SetNotifyWindow(MainHandle());
    driver.ResetLink();
    driver.SendAttention();
    result = kConnectFailed;
    if (LinkAborted()) {
        return Attempt::kDone;
    }

    // MD deck A: the frame 0xEF (it may not come), then its status.
    CDeviceCmd deck(kMdA, &driver);
    const int timeout = deck.GetTimeout();
    deck.SetTimeout(kEfWaitMs);
    deck.WaitReply(kCodeEf);
    deck.SetTimeout(kMdStatusTimeoutMs);
    MdDiscInfo status;
    const int statusResult = deck.GetDiscInfo(status);
    // Put back before any of the returns below, so that the Stop further down runs with the deck's
    // usual timeout and not the one for the status request.
    deck.SetTimeout(timeout);
    if (LinkAborted()) {
        return Attempt::kDone;
    }
    if (statusResult != 0) {
        return AskAbortRetryIgnore(kTextDeviceNoAnswer, true, result);
    }
    // The status bytes are counted from one in these names, so d4 is v[3] and d5 is v[4].
    const int d4 = status.v[3];
    const int d5 = status.v[4];
    if (d5 == kSfEditMode) {
        CSFEditActiveDlg refusal;
        refusal.DoModal();
        result = kConnectEnd;
        return Attempt::kDone;
    }
    if (d4 == kRecording1 || d4 == kRecording2) {
        CRecordingStartDlg question;
        // OK ends the start and leaves the deck as it is. Any other answer stops the deck and goes
        // on connecting.
        if (question.DoModal() == IDOK) {
            result = kConnectEnd;
            return Attempt::kDone;
        }
        deck.Stop();
    }

    PumpFor(kSettleMs);
    if (LinkAborted()) {
        return Attempt::kDone;
    }
    // The system unit gives the name when it is attending, otherwise MD deck A does.
    const int nameFrom = (driver.GetAttendFlags() & kUnitSystem) != 0 ? kSystemUnit : kMdA;
    CDeviceCmd nameCmd(nameFrom, &driver);
    std::string name;
    const int nameResult = nameCmd.ReadModelName(name);
    if (LinkAborted()) {
        return Attempt::kDone;
    }
    if (nameResult != 0) {
        return AskAbortRetryIgnore(kTextDeviceNoAnswer, true, result);
    }

    m_modelName = name;
    if (LookUpModel() == 0) {
        bool refused = false;
        const int attend = driver.GetAttendFlags();
        for (const auto& [bit, address] : kCapabilityOrder) {
            if ((attend & bit) == 0) {
                continue;
            }
            CDeviceCmd unit(address, &driver);
            int d5Value = 0;
            int d6Value = 0;
            int d4Value = 0;
            const int r = unit.QueryCapability(d5Value, d6Value, d4Value, 0);
            // One unit that fails to answer or asks for another program is enough to refuse. With
            // d5 = 1, a d6 of 5 passes and 6 refuses; with d5 = 0, d6 is not looked at.
            if (r != 0 || (d5Value >= 1 && d6Value > kCapabilityLimit)) {
                refused = true;
                break;
            }
        }
        // Looked at before the refusal, because a query that failed on an aborted link has also
        // set refused.
        if (LinkAborted()) {
            return Attempt::kDone;
        }
        const bool named = std::any_of(std::begin(kAcceptedUnlisted), std::end(kAcceptedUnlisted),
                                       [&](const char* n) { return m_modelName == n; });
        // A name in kAcceptedUnlisted overrules the refusal, although the units have been asked by
        // then.
        if (refused && !named) {
            AppMessageBox(kTextModelRefused, MB_OK);
            return Attempt::kDone;
        }
        m_unlistedModel = 1;
    }

    if (WaitForComponents() != 0) {
        driver.SetNotifyClasses(kConnectedClasses);
        result = kConnectOk;
        return Attempt::kDone;
    }
    // An abort during this last wait gives kConnectEnd, where the earlier ones give
    // kConnectFailed.
    if (LinkAborted()) {
        result = kConnectEnd;
        return Attempt::kDone;
    }
    // Offered as the other failures are, so that a unit that never answers
    // does not keep the program asking for ever.
    return AskAbortRetryIgnore(kTextDeviceNoAnswer, true, result);
}

// Returns 1 as soon as the needed units attend, and 0 when the presence check fails, the time runs
// out or the link is aborted. m_presence keeps the flags of the last look.
int COrvalisApp::WaitForComponents() {
    CommDriver& driver = *m_pDriver;
    if (driver.CheckPresence() != 0) {
        return 0;
    }
    const bool listed = m_modelIndex >= 0;
    const int needed = listed ? NeededUnits(m_modelIndex) : 0;
    auto present = [&] {
        m_presence = driver.GetAttendFlags();
        if (listed) {
            // Only the needed bits are compared, so further units do no harm: CD and MD needed
            // with CD, MD and tuner present is enough.
            return (m_presence & needed) == needed;
        }
        int expected = 0;
        return QueryExpectedUnits(expected) != 0 && (m_presence & expected) == expected;
    };
    const std::uint64_t deadline = clk::Now() + kPresenceWaitMs;
    for (;;) {
        if (present()) {
            return 1;
        }
        const std::uint64_t now = clk::Now();
        if (now >= deadline || LinkAborted()) {
            return 0;
        }
        // Attendance changes wake the pump; the slice covers a wake missed
        // between the look and the wait.
        const int left = static_cast<int>(deadline - now);
        const int seen = m_presence;
        // The smaller value keeps the last sleep within the deadline: with 20 ms left it waits 20
        // and not 50. The time left is above zero here, since the deadline was tested just before.
        msg::GetPump().WaitWhilePumping([&] { return driver.GetAttendFlags() != seen; },
                                        std::min(left, kPresenceSliceMs));
    }
}

// Bits are added to flags when the system unit answers, so the caller passes 0. A failed status
// request returns 0 and leaves flags untouched.
int COrvalisApp::QueryExpectedUnits(int& flags) {
    const int attend = m_pDriver != nullptr ? m_pDriver->GetAttendFlags() : 0;
    if ((attend & kUnitSystem) == 0) {
        flags = kUnitMdA;
        return 1;
    }
    CDeviceCmd system(kSystemUnit, m_pDriver.get());
    std::array<BYTE, 6> status{};
    if (system.GetStatus(status) != 0) {
        return 0;
    }
    flags |= kUnitSystem;
    // A first byte of 0x14, for instance, gives the system unit, CD and MD A; 0x15 adds the tuner.
    if ((status[0] & 0x04) != 0) {
        flags |= kUnitCd;
    }
    if ((status[0] & 0x10) != 0) {
        flags |= kUnitMdA;
    }
    if ((status[0] & 0x01) != 0) {
        flags |= kUnitTuner;
    }
    return 1;
}
