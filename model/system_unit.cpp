/*
 * Identifies the connected model, keeps which function uses which input, and switches inputs
 * through the system unit or MD deck A. Init has to come first: it settles the configuration that
 * later branches test and fills two tables, from a model row or from status bits. m_code holds the
 * input a function asks for when selected, m_input the function that holds an input now.
 * SelectFunction goes from function to input through m_code; the unit's reports go back from input
 * to function through m_input. Both paths end in a broadcast to the document. m_powerOff keeps a
 * report from restarting a power-off that already runs.
 */
#include "model/system_unit.h"

#include <cstdio>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"

namespace {

// No input on this model. It cannot be 0, because 0 is the real input code of CD.
constexpr int N = CSystemUnit::kNone;

// The index into codes is the function, the value is the input code sent for it. In the QX-A230
// row function 3 (TAPE) holds 6, so selecting TAPE sends 6.
struct ModelRow {
    const char* name;
    std::array<int, CSystemUnit::kFunctionCount> codes;  // second table, functions 0 to 12
    // kFlag bits of the class: 0x20903 is 0x20000 + 0x800 + 0x100 + 0x2 + 0x1, that is file media,
    // functions 7 and 4, MD and CD.
    DWORD flags;
};

// The row number is the model index. kModelNames runs parallel to this table, and rows 2, 3, 10
// and 12 are tested or set by number, so inserting or moving a row means changing those places
// too.
constexpr ModelRow kModels[CSystemUnit::kModelCount] = {
    {"QX-A230", {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0x7020A1B},
    {"QX-A220", {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0x7020A1B},
    {"QX-A210", {0, 1, 2, 6, N, 13, N, 10, N, N, 10, 3, 4}, 0x7020A1B},
    {"QX-A200", {0, 1, N, N, 12, N, N, 10, N, N, 10, N, N}, 0x20903},
    {"QX-A190", {0, 1, N, N, 12, N, 9, 10, 11, 10, 10, N, N}, 0x31D02},
    {"QX-A180", {0, 1, N, N, 12, N, 9, 10, 11, 10, 10, N, N}, 0x31D02},
    {"QX-A170", {0, 1, N, N, 12, N, 9, N, N, 9, 9, N, N}, 0x30502},
    {"QX-A160", {0, 1, N, N, 12, N, 9, N, N, 9, 9, N, N}, 0x30502},
    {"QX-A150", {0, 1, N, N, 12, N, 9, 10, N, 10, 10, N, N}, 0x30D02},
    {"QX-A140", {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0x7020A1B},
    {"QX-A130", {0, 1, N, N, 12, N, N, 10, N, N, 10, N, N}, 0x20903},
    {"QX-A120", {0, 1, 2, 6, N, N, N, 10, N, N, 10, N, N}, 0x702081B},
    {"No Connected", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x30000},
};

using NameRow = std::array<const char*, CSystemUnit::kFunctionCount>;

// An empty string is a function without a name on that model; GetFunctionName returns it as a
// success.
constexpr NameRow kNamesFull = {"CD",         "MD", "TUNER", "TAPE",      "", "ANALOG IN", "",
                                "OPTICAL IN", "",   "PC-CD", "AudioFile", "", ""};
constexpr NameRow kNamesDvd = {"CD",         "MD", "TUNER", "TAPE",      "",    "ANALOG IN", "",
                               "OPTICAL IN", "",   "PC-CD", "AudioFile", "DVD", "VIDEO"};
constexpr NameRow kNamesCdMd = {"CD",         "MD", "",      "",          "ANALOG IN", "", "",
                                "OPTICAL IN", "",   "PC-CD", "AudioFile", "",          ""};
constexpr NameRow kNamesMdCoaxial = {
    "",           "MD",    "",          "", "ANALOG IN", "", "OPTICAL1 IN", "OPTICAL2 IN",
    "COAXIAL IN", "PC-CD", "AudioFile", "", ""};
constexpr NameRow kNamesMdDigital = {"", "MD", "",      "",          "ANALOG IN", "", "DIGITAL IN",
                                     "", "",   "PC-CD", "AudioFile", "",          ""};
constexpr NameRow kNamesMdOptical = {
    "", "MD",    "",          "", "ANALOG IN", "", "OPTICAL1 IN", "OPTICAL2 IN",
    "", "PC-CD", "AudioFile", "", ""};
constexpr NameRow kNamesNoAnalog = {"CD",         "MD", "TUNER", "TAPE",      "", "", "",
                                    "OPTICAL IN", "",   "PC-CD", "AudioFile", "", ""};
// Without a connection only the music files are there to name.
constexpr NameRow kNamesNoConnection = {"", "", "",      "",          "", "", "",
                                        "", "", "PC-CD", "AudioFile", "", ""};

// Same row order as kModels. Models with the same set of inputs share one name row, so editing a
// row changes the names of each model that points to it.
constexpr const NameRow* kModelNames[CSystemUnit::kModelCount] = {
    &kNamesFull,      &kNamesFull,      &kNamesDvd,          &kNamesCdMd,      &kNamesMdCoaxial,
    &kNamesMdCoaxial, &kNamesMdDigital, &kNamesMdOptical,    &kNamesMdOptical, &kNamesFull,
    &kNamesCdMd,      &kNamesNoAnalog,  &kNamesNoConnection,
};

// Functions 4 to 8 stay empty here and in the next row because GetFunctionName builds their names
// from the deck's input bytes.
constexpr NameRow kUnlistedHub = {"", "MD", "",      "",          "", "", "",
                                  "", "",   "PC-CD", "AudioFile", "", ""};
constexpr NameRow kUnlistedMdSwitch = {"CD", "MD", "",      "",          "", "", "",
                                       "",   "",   "PC-CD", "AudioFile", "", ""};
constexpr NameRow kUnlistedSystem = {"CD",        "MD",    "TUNER",      "TAPE", "",
                                     "ANALOG IN", "CS/BS", "OPTICAL IN", "",     "PC-CD",
                                     "AudioFile", "DVD",   "VIDEO"};

// Bus addresses the system unit reaches besides its own.
constexpr int kCdChangerAddress = 0x90;
constexpr int kMdDeckAAddress = 0xB0;
constexpr int kTimerAddress = 0xC2;

// Attendance bits (the units that answered the attention request).
constexpr int kAttendCd = 0x001;
constexpr int kAttendMdA = 0x002;
constexpr int kAttendTapeUnit = 0x008;
constexpr int kAttendSystem = 0x010;
constexpr int kAttendTuner = 0x040;
constexpr int kAttendTimer = 0x080;

// Notifications of the system unit.
constexpr WPARAM kNotifyPowerOff = 0xC82F;
constexpr WPARAM kNotifyInputSettings = 0xC861;
constexpr WPARAM kNotifyFunction = 0xC870;
constexpr WPARAM kNotifyVolume = 0xC8C7;

constexpr BYTE kPowerOffAck = 0xD8;

// kNone (255) fails this test, so a function that is not known can be passed to the table lookups.
bool InRange(int function) {
    return function >= 0 && function < CSystemUnit::kFunctionCount;
}

// Gives kNone for a function outside the table, which lets SelectFunction look up the old input
// while the current function is still kNone.
int Entry(const std::array<int, CSystemUnit::kFunctionCount>& table, int function) {
    return InRange(function) ? table[static_cast<std::size_t>(function)] : CSystemUnit::kNone;
}

// "ANALOG2 IN", or "ANALOG IN" for input number 0.
std::string Numbered(const char* kind, int number) {
    // The longest text built here is a seven letter kind with a two digit number, such as
    // "DIGITAL15 IN", which fits easily.
    char text[32];
    if (number == 0) {
        std::snprintf(text, sizeof text, "%s IN", kind);
    } else {
        std::snprintf(text, sizeof text, "%s%d IN", kind, number);
    }
    return text;
}

}  // namespace

CSystemUnit::CSystemUnit(CommDriver* driver, CUpdateSink* document)
    : CDevice(kAddress, driver, document) {
    m_kind = kKindSystemUnit;
    // The member initialisers leave zeros, and 0 is CD's input. Without this fill each function
    // would appear to hold the CD input.
    m_input.fill(kNone);
    m_code.fill(kNone);
}

CSystemUnit::~CSystemUnit() = default;

// The match is exact, including case. A result of -1 sends Init to InitUnlisted.
int CSystemUnit::FindModel(const std::string& name) {
    for (int row = 0; row < kModelCount; ++row) {
        if (name == kModels[row].name) {
            return row;
        }
    }
    return -1;
}

int CSystemUnit::Init() {
    CDevice::Init();
    if (m_driver == nullptr) {
        // The program runs without a connection: the music files only.
        m_configuration = kConfigMdHub;
        // Only the names of this row are used. Its zero codes are not copied, so the tables keep
        // the kNone of the constructor and selecting a function addresses no deck.
        m_modelIndex = kNoConnectedRow;
        m_currentFunction = kFunctionFileMedia;
        m_flags = kFlagFileMedia;
        m_unlisted = 0;
        return 0;
    }
    const int attend = m_driver->GetAttendFlags();
    std::string name;
    int result = 0;
    m_systemAnswered = (attend & kAttendSystem) != 0;
    if (m_systemAnswered) {
        // Provisional, like the other branch: InitListed and InitUnlisted may still turn it into
        // kConfigMdSwitch.
        m_configuration = kConfigSystem;
        result = m_cmd->ReadModelName(name);
    } else {
        m_configuration = kConfigMdHub;
        // With no system unit on the bus, MD deck A is the one that can give the model name.
        CDeviceCmd deck(kMdDeckAAddress, m_driver);
        result = deck.ReadModelName(name);
    }
    if (result != 0) {
        // After a failed first read m_unlisted is 0 and m_modelIndex -1, the state in which
        // GetModelName asks the unit again.
        return result;
    }
    m_modelText = name;
    const int row = FindModel(name);
    m_unlisted = row < 0 ? 1 : 0;
    result = row >= 0 ? InitListed(row, attend) : InitUnlisted(attend);
    if (result != 0) {
        return result;
    }
    // The driver is told only now because the configuration and the index are final here.
    // ReadCurrentFunction comes last since it needs both the configuration and m_input; if its
    // query fails, Init still succeeds.
    m_driver->SetConfiguration(m_configuration);
    m_driver->SetModelIndex(m_modelIndex);
    ReadCurrentFunction();
    return 0;
}

int CSystemUnit::InitListed(int row, int attend) {
    const ModelRow& model = kModels[row];
    m_modelIndex = row;
    // QX-A200 and QX-A130, the two rows with the kNamesCdMd names. The MD deck switches their
    // inputs even when the system unit answered.
    if (row == 3 || row == 10) {
        m_configuration = kConfigMdSwitch;
    }
    m_code = model.codes;
    m_input = model.codes;
    // The PC functions borrow the input of a real one, so at first they hold none. On a QX-A230
    // input 10 belongs to OPTICAL IN (7) until AudioFile is selected and claims it.
    m_input[kFunctionPcCd] = kNone;
    m_input[kFunctionFileMedia] = kNone;
    m_flags = model.flags;
    if ((m_flags & kFlagTapeUnit) && (attend & kAttendTapeUnit)) {
        m_flags |= kFlagTape;
    }
    if (row == 2) {
        // DVD and VIDEO come and go with what the unit has attached.
        std::array<BYTE, 6> s{};
        // A failed request is not an error here: the model keeps its codes 3 and 4 but gets
        // neither the VIDEO nor the DVD flag.
        if (m_cmd->GetStatus(s) == 0) {
            if (s[2] & 0x01) {
                m_flags |= kFlagVideo;
            }
            if (s[3] & 0x02) {
                m_flags |= kFlagDvd;
            }
        }
    }
    return 0;
}

// Sets both tables, so the function holds the input from the start and also asks for it when
// selected. The PC functions are set in m_code alone instead. There is no range check; callers
// pass constants.
void CSystemUnit::Give(int function, int input) {
    m_input[static_cast<std::size_t>(function)] = input;
    m_code[static_cast<std::size_t>(function)] = input;
}

// Builds flags and tables from what the units report, because there is no model row to copy. An
// error from the system unit's status or the deck's record is returned and makes Init fail.
int CSystemUnit::InitUnlisted(int attend) {
    m_modelIndex = -1;
    // CD and MD deck A without a tuner is the pattern of a set whose inputs the MD deck switches.
    // It overrides the choice Init made from the attendance of the system unit.
    if ((attend & kAttendCd) && (attend & kAttendMdA) && !(attend & kAttendTuner)) {
        m_configuration = kConfigMdSwitch;
    }
    m_input.fill(kNone);
    m_code.fill(kNone);
    m_flags = 0;
    if (m_configuration == kConfigSystem) {
        m_flags = kFlagSystemUnit | kFlagTapeUnit | kFlagFileMedia;
        // A timer that did not answer attention would only cost the two
        // time-outs of its status request.
        std::array<BYTE, 6> timer{};
        if ((attend & kAttendTimer) && CDeviceCmd(kTimerAddress, m_driver).GetStatus(timer) == 0) {
            m_flags |= kFlagTimer;
        }
        std::array<BYTE, 6> s{};
        // Unlike the timer's answer this one is indispensable: the record is the only source for
        // the tables below.
        if (const int result = m_cmd->GetStatus(s); result != 0) {
            return result;
        }
        if (s[0] & 0x01) {
            Give(2, 2);
            m_flags |= kFlagTuner;
        }
        if (s[0] & 0x04) {
            Give(0, 0);
            m_flags |= kFlagCd;
        }
        if (s[0] & 0x10) {
            Give(1, 1);
            m_flags |= kFlagMd;
        }
        if (s[0] & 0x20) {
            // From here on function and input numbers differ: TAPE is function 3 but input 6.
            Give(3, 6);
            m_flags |= kFlagTape;
        }
        // The order of the next three tests decides which input the music files use: 10 first,
        // then 9, then 11. A unit with functions 6 and 8 but not 7 gives them input 9.
        if (s[1] & 0x01) {
            Give(7, 10);
            m_flags |= kFlagFunction7;
            // Goes into m_code only, so function 7 stays the holder of input 10 until the music
            // files are selected.
            m_code[kFunctionFileMedia] = 10;
        }
        if (s[0] & 0x80) {
            Give(6, 9);
            m_flags |= kFlagFunction6;
            if (m_code[kFunctionFileMedia] == kNone) {
                m_code[kFunctionFileMedia] = 9;
            }
        }
        if (s[1] & 0x02) {
            Give(8, 11);
            m_flags |= kFlagFunction8;
            if (m_code[kFunctionFileMedia] == kNone) {
                m_code[kFunctionFileMedia] = 11;
            }
        }
        if (s[1] & 0x04) {
            Give(4, 12);
            m_flags |= kFlagFunction4;
        }
        if (s[1] & 0x08) {
            Give(5, 13);
            m_flags |= kFlagFunction5;
        }
        if (s[2] & 0x01) {
            Give(12, 4);
            m_flags |= kFlagVideo;
        }
        if (s[3] & 0x02) {
            Give(11, 3);
            m_flags |= kFlagDvd;
        }
        return 0;
    }
    if (m_configuration == kConfigMdHub) {
        m_flags = kFlagPcCd | kFlagFileMedia | kFlagMd;
        Give(1, 1);
    } else {
        m_flags = kFlagTapeUnit | kFlagFileMedia | kFlagCd | kFlagMd;
        Give(0, 0);
        Give(1, 1);
    }
    // MD deck A, the hub, says which inputs it has.
    if (const int result = CDeviceCmd(kMdDeckAAddress, m_driver).GetMdInfo(m_mdInfo, TRUE);
        result != 0) {
        return result;
    }
    // Reads m_mdInfo, so it has to follow the successful request. GetFunctionName uses the same
    // record later for the input names.
    ApplyMdInputs(m_configuration == kConfigMdHub);
    return 0;
}

// A byte that is not 0 means the deck has that input. Works on tables that InitUnlisted has just
// cleared, which is why a PC entry of kNone can mean "not assigned yet".
void CSystemUnit::ApplyMdInputs(bool bothPcEntries) {
    // The long record's d6, d9, d12, d15 and d18.
    const int d6 = m_mdInfo.v[5];
    const int d9 = m_mdInfo.v[7];
    const int d12 = m_mdInfo.v[9];
    const int d15 = m_mdInfo.v[11];
    const int d18 = m_mdInfo.v[13];
    // The PC functions take the first digital input; with the MD deck as
    // the only hub PC CD does too.
    const int probe = bothPcEntries ? kFunctionPcCd : kFunctionFileMedia;
    // The first input found wins, in the order 10, 11, 9 of the calls below. With d9 zero and d12
    // and d6 set, d12 assigns 11 and the later call for 9 finds the entry taken and leaves it.
    auto setPc = [&](int input, bool always) {
        if (!always && m_code[static_cast<std::size_t>(probe)] != kNone) {
            return;
        }
        if (bothPcEntries) {
            m_code[kFunctionPcCd] = input;
        }
        m_code[kFunctionFileMedia] = input;
    };
    if (d15 != 0) {
        Give(4, 12);
        m_flags |= kFlagFunction4;
    }
    if (d18 != 0) {
        Give(5, 13);
        m_flags |= kFlagFunction5;
    }
    if (d9 != 0) {
        Give(7, 10);
        m_flags |= kFlagFunction7;
        setPc(10, true);
    }
    if (d12 != 0) {
        Give(8, 11);
        m_flags |= kFlagFunction8;
        setPc(11, false);
    }
    if (d6 != 0) {
        Give(6, 9);
        m_flags |= kFlagFunction6;
        setPc(9, false);
    }
}

// For direct queries only. OnNotify passes its code through MapUnitFunction and looks the result
// up without this detour.
int CSystemUnit::FunctionOfQueriedInput(int input) const {
    const int function = FindFunctionByInput(input);
    // Asked directly, the unit's code 0x07 reads as input 5, which no
    // function holds; it is the input 9 that the switch sent as 0x07.
    if (function == kNone && input == 5) {
        return FindFunctionByInput(9);
    }
    return function;
}

void CSystemUnit::ReadCurrentFunction() {
    switch (m_configuration) {
        case kConfigSystem: {
            int input = kNone;
            // On failure the current function stays as it was, which is kNone after construction.
            if (m_cmd->GetCurrentFunction(input) == 0) {
                m_currentFunction = FunctionOfQueriedInput(input);
            }
            break;
        }
        case kConfigMdSwitch: {
            // Without a system unit on the bus there is no one to ask (and
            // the answer would be MD all the same, after the full timeout).
            std::array<BYTE, 4> state{};
            // State 2 is read as CD; another state or a failed request counts as MD.
            // m_systemAnswered is tested first so that an absent unit is not asked.
            m_currentFunction = m_systemAnswered && m_cmd->GetUnitState(state) == 0 && state[0] == 2
                                    ? kFunctionCd
                                    : kFunctionMd;
            break;
        }
        default:
            m_currentFunction = kFunctionMd;
            break;
    }
}

// Answers from memory without using the bus. The value can be kNone, for example after a report of
// an input that no function holds.
int CSystemUnit::GetCurrentFunction(int& out) const {
    out = m_currentFunction;
    return 0;
}

int CSystemUnit::GetInputCode(int function) const {
    return Entry(m_code, function);
}

int CSystemUnit::GetCurrentInput(int function) const {
    return Entry(m_input, function);
}

// Changes what the function will ask for, not who holds the input now; that moves when
// SelectFunction claims it. The old code is returned so that a caller can put it back.
int CSystemUnit::SetInputCode(int function, int input) {
    if (!InRange(function)) {
        return kNone;
    }
    const int previous = m_code[static_cast<std::size_t>(function)];
    m_code[static_cast<std::size_t>(function)] = input;
    return previous;
}

int CSystemUnit::FindFunctionByInput(int input) const {
    // 255 is "no input", not an input some absent function holds.
    if (input == kNone) {
        return kNone;
    }
    // The lowest function wins if two hold the same input. ClaimInput avoids that case by removing
    // the earlier holder.
    for (int f = 0; f < kFunctionCount; ++f) {
        if (m_input[static_cast<std::size_t>(f)] == input) {
            return f;
        }
    }
    return kNone;
}

// Makes function the one holder of input among functions 4 to 10, the range in which the PC
// functions share inputs with real ones. When AudioFile (10) claims input 10 on a QX-A230,
// m_input[7] becomes kNone and m_input[10] becomes 10, so a later report of input 10 is shown as
// AudioFile and not as OPTICAL IN. A function out of range just releases the input.
void CSystemUnit::ClaimInput(int input, int function) {
    for (int f = 4; f <= 10; ++f) {
        if (m_input[static_cast<std::size_t>(f)] == input) {
            m_input[static_cast<std::size_t>(f)] = kNone;
        }
    }
    if (InRange(function)) {
        m_input[static_cast<std::size_t>(function)] = input;
    }
}

// Looks in m_code, so it finds the PC function that would use the input even while a real function
// holds it. PC CD comes first when both use the same one.
int CSystemUnit::FindPcFunctionByInput(int input) const {
    if (m_code[kFunctionPcCd] == input) {
        return kFunctionPcCd;
    }
    if (m_code[kFunctionFileMedia] == input) {
        return kFunctionFileMedia;
    }
    return kNone;
}

bool CSystemUnit::HasDevice(DeviceSlot slot) const {
    return m_document != nullptr && m_document->HasDevice(slot);
}

// Does nothing for a device the document lacks, so SelectFunction can call it without asking
// first.
void CSystemUnit::StopDevice(DeviceSlot slot) {
    if (HasDevice(slot)) {
        m_document->StopDevice(slot);
    }
}

void CSystemUnit::Broadcast(int code, int value) {
    if (m_document != nullptr) {
        m_document->Broadcast(CUpdateHint::kSystem, code, value);
    }
}

HWND CSystemUnit::MainWindow() const {
    return m_document != nullptr ? m_document->GetMainWindow() : nullptr;
}

// Switches to function, stops the players that lose the output and announces the change. Only
// kConfigSystem can return an error, and then before any state has changed. The MD deck
// configurations tell deck A through the document and return 0.
int CSystemUnit::SelectFunction(int function) {
    const int next = Entry(m_code, function);
    // Taken before anything changes: the tests below compare the old input with the new one.
    const int old = Entry(m_code, m_currentFunction);
    const bool fileInput = m_code[kFunctionFileMedia] != kNone;
    const bool changing = function != m_currentFunction;
    int value = -1;  // what MD deck A is told; -1 nothing
    // Moves the input to the function and notes the number by which the deck knows it, which
    // differs from the input code: 9, 10 and 11 become 0, 1 and 2, while 12 and 13 become 8 and 9.
    auto claim = [&](int deckValue) {
        ClaimInput(next, function);
        value = deckValue;
    };
    switch (m_configuration) {
        case kConfigSystem:
            if (next != kNone && m_driver != nullptr) {
                // A switch that never reached the unit changes nothing here.
                if (const int result = m_cmd->SelectInput(next); result != 0) {
                    return result;
                }
            }
            if (next >= 9 && next <= 13) {
                ClaimInput(next, function);
            }
            // Compares inputs, not functions. Going from AudioFile to OPTICAL IN on a QX-A230
            // stays on input 10, so the file deck is not stopped.
            if (fileInput && next != old) {
                StopDevice(DeviceSlot::kAudioFileDeck);
            }
            break;
        case kConfigMdSwitch:
            // Stops the sources that compete with the new function. Selecting the same function
            // again interrupts nothing.
            if (changing) {
                const bool stopFiles = fileInput && next != old;
                if (function == kFunctionCd) {
                    StopDevice(DeviceSlot::kMdDeckA);
                    if (stopFiles) {
                        StopDevice(DeviceSlot::kAudioFileDeck);
                    }
                } else if (function == kFunctionMd) {
                    StopDevice(DeviceSlot::kCdChanger);
                    if (stopFiles) {
                        StopDevice(DeviceSlot::kAudioFileDeck);
                    }
                } else if (function == kFunctionFileMedia && fileInput) {
                    StopDevice(DeviceSlot::kCdChanger);
                    StopDevice(DeviceSlot::kMdDeckA);
                }
            }
            switch (next) {
                case 0:
                    value = 0;
                    break;
                // MD is the deck's own source, so value stays -1 and no input is sent to it.
                case 1:
                    break;
                case 10:
                    claim(1);
                    break;
                case 12:
                    claim(8);
                    break;
                case 13:
                    claim(9);
                    break;
                default:
                    value = old != kNone ? old : -1;
                    break;
            }
            break;
        default:  // MD deck A is the hub
            // Here the function being left decides what is stopped, so m_currentFunction must
            // still be the old one.
            if (changing) {
                if (m_currentFunction == kFunctionMd) {
                    StopDevice(DeviceSlot::kMdDeckA);
                } else if (m_currentFunction == kFunctionPcCd) {
                    StopDevice(DeviceSlot::kPcCdDrive);
                } else if (m_currentFunction == kFunctionFileMedia) {
                    StopDevice(DeviceSlot::kAudioFileDeck);
                }
            }
            switch (next) {
                case 1:
                    break;
                case 9:
                    claim(0);
                    break;
                case 10:
                    claim(1);
                    break;
                case 11:
                    claim(2);
                    break;
                case 12:
                    claim(8);
                    break;
                case 13:
                    claim(9);
                    break;
                default:
                    value = old != kNone ? old : -1;
                    break;
            }
            break;
    }
    // A function without an input sends nothing, whatever value the switch left behind, and
    // neither does a value of -1.
    if (m_configuration != kConfigSystem && next != kNone && value >= 0 &&
        HasDevice(DeviceSlot::kMdDeckA)) {
        m_document->SelectMdInput(value);
    }
    // Set after the stops, which still need the old function, and before the broadcast, so that a
    // receiver asking for the current function gets the new one.
    m_currentFunction = function;
    Broadcast(CUpdateHint::kFunctionChanged, function);
    return 0;
}

// Selects and, with a system unit, confirms by asking it. out starts as the old function, so it
// has a meaning on an early error as well.
int CSystemUnit::SelectFunctionAndWait(int function, int& out) {
    out = m_currentFunction;
    const std::uint64_t start = clk::Now();
    if (const int result = SelectFunction(function); result != 0) {
        return result;
    }
    if (m_configuration != kConfigSystem) {
        if (m_currentFunction != function) {
            return CDeviceCmd::kErrNoReply;
        }
        out = function;
        return 0;
    }
    if (m_driver == nullptr) {
        return CommDriver::kErrNoTransport;
    }
    const std::uint64_t elapsed = clk::Now() - start;
    // The time SelectFunction took counts towards the settling time: after 150 ms only 50 ms are
    // still waited, after 200 ms or more none.
    if (elapsed < kSelectSettleMs) {
        msg::PumpFor(static_cast<int>(kSelectSettleMs - elapsed));
    }
    for (int i = 0; i < kSelectChecks; ++i) {
        int input = kNone;
        if (const int result = m_cmd->GetCurrentFunction(input); result != 0) {
            return result;
        }
        // Relies on the claim made in SelectFunction. Without it input 10 would come back as
        // OPTICAL IN and a wait for AudioFile would not succeed.
        out = FunctionOfQueriedInput(input);
        if (out == function) {
            m_currentFunction = function;
            return 0;
        }
    }
    // The unit answered each time but named another function; out holds the last one it named.
    return CDeviceCmd::kErrNoReply;
}

// Only a system unit is asked. The configuration is tested first, so after an Init without a
// driver the result is kErrRefused, not kErrNoTransport.
int CSystemUnit::GetDestinationCode(int& out) {
    if (m_configuration != kConfigSystem) {
        return CDeviceCmd::kErrRefused;
    }
    if (m_driver == nullptr) {
        return CommDriver::kErrNoTransport;
    }
    return m_cmd->QueryOp6B(out);
}

int CSystemUnit::QueryStatus(std::array<BYTE, 6>& record) {
    // Cleared first so that the caller finds zeros, not old data, when there is no driver.
    record.fill(0);
    if (m_driver == nullptr) {
        return CommDriver::kErrNoTransport;
    }
    return m_cmd->GetStatus(record);
}

int CSystemUnit::GetModelName(std::string& text) {
    // Tested before the index, because an unlisted model also has index -1 and would otherwise be
    // asked again on the bus.
    if (m_unlisted) {
        text = m_modelText;
        return 0;
    }
    if (m_modelIndex >= 0 && m_modelIndex < kModelCount) {
        text = kModels[m_modelIndex].name;
        return 0;
    }
    // Not initialised yet: the unit is asked.
    if (m_driver == nullptr) {
        text.clear();
        return CommDriver::kErrNoTransport;
    }
    return m_cmd->ReadModelName(text);
}

// Returns -1 only while no model is known. A function out of range, or one without a name, gives
// an empty text and 0.
int CSystemUnit::GetFunctionName(int function, std::string& text) const {
    text.clear();
    if (!m_unlisted) {
        if (m_modelIndex < 0 || m_modelIndex >= kModelCount) {
            return -1;
        }
        if (InRange(function)) {
            text = (*kModelNames[m_modelIndex])[static_cast<std::size_t>(function)];
        }
        return 0;
    }
    if (!InRange(function)) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(function);
    if (m_configuration == kConfigSystem) {
        text = kUnlistedSystem[at];
        return 0;
    }
    const NameRow& row = m_configuration == kConfigMdHub ? kUnlistedHub : kUnlistedMdSwitch;
    text = row[at];
    // The deck's input bytes: d15, d18 for the analog inputs 4 and 5, d6, d9,
    // d12 for the digital inputs 6 to 8; the low four bits number them.
    static constexpr int kInfoField[kFunctionCount] = {-1, -1, -1, -1, 11, 13, 5,
                                                       7,  9,  -1, -1, -1, -1};
    const int field = kInfoField[at];
    // Functions with a fixed name, or none, keep the text of the row.
    if (field < 0) {
        return 0;
    }
    const int d = m_mdInfo.v[static_cast<std::size_t>(field)] & 0xFF;
    if (d == 0) {
        return 0;
    }
    // The low four bits are the number, the bits above them the kind: 0x12 gives "OPTICAL2 IN",
    // 0x20 "COAXIAL IN" and 0x81 "DIGITAL1 IN". Bit 0x80 is tested before the kind bits and
    // outranks them. The analog inputs use the number alone.
    const int number = d & 0x0F;
    if (function == 4 || function == 5) {
        text = Numbered("ANALOG", number);
    } else if (d & 0x80) {
        text = Numbered("DIGITAL", number);
    } else if (((d >> 4) & 0x07) == 1) {
        text = Numbered("OPTICAL", number);
    } else if (((d >> 4) & 0x07) == 2) {
        text = Numbered("COAXIAL", number);
    }
    return 0;
}

void CSystemUnit::PowerOff() {
    // Set before the command goes out, so that the deck's report of switching off is taken as the
    // echo and does not start RunRemotePowerOff.
    m_powerOff = 1;
    if (m_driver == nullptr) {
        return;
    }
    // Without a system unit on the bus MD deck A is the hub that switches off.
    if (m_configuration == kConfigMdHub || !m_systemAnswered) {
        CDeviceCmd(kMdDeckAAddress, m_driver).SetPower(FALSE);
    } else {
        // Also taken by a kConfigMdSwitch set whose system unit answered: the MD deck switches its
        // inputs, but the unit switches the power.
        m_cmd->SetPower(FALSE);
    }
}

int CSystemUnit::WaitForPowerOffAck() {
    if (m_driver == nullptr) {
        return CommDriver::kErrNoTransport;
    }
    return CDeviceCmd(kMdDeckAAddress, m_driver).WaitReply(kPowerOffAck);
}

// Follows a power-off that began at the equipment. The flag comes first so that further reports do
// not start this again. Dialogs are told to end before the wait, and the quit message follows
// after it. The result of the wait is ignored, so a missing acknowledgement does not keep the
// program open.
void CSystemUnit::RunRemotePowerOff() {
    m_powerOff = 1;
    if (const HWND window = MainWindow(); window != nullptr) {
        msg::SendMessage(window, kMsgEndDialog, 0, 0);
    }
    WaitForPowerOffAck();
    // The window is looked up again because it may have gone during the wait.
    if (const HWND window = MainWindow(); window != nullptr) {
        msg::PostMessage(window, kMsgQuit, 0, 0);
    }
}

// Returns 1 only when this report starts the power-off. With kConfigSystem the report is left
// alone, since the unit sends its own kNotifyPowerOff. The length is tested before data[4] is
// read.
int CSystemUnit::OnMdPowerOffStatus(const BYTE* data, int length) {
    if (m_configuration == kConfigSystem || data == nullptr || length < 5 || data[4] != 0) {
        return 0;
    }
    // Once a power-off runs (ours, or the unit's already seen) the deck's
    // report is its echo: its acknowledgement has been waited for.
    if (m_powerOff) {
        return 0;
    }
    RunRemotePowerOff();
    return 1;
}

// Returns 0 when the base class declines the notification, otherwise 1, even for codes not handled
// here.
int CSystemUnit::OnNotify(WPARAM code, LPARAM key) {
    if (!CDevice::OnNotify(code, key)) {
        return 0;
    }
    const auto packed = static_cast<DWORD>(key);
    switch (code) {
        case kNotifyPowerOff:
            if (!m_powerOff) {
                RunRemotePowerOff();
            }
            break;
        case kNotifyInputSettings: {
            // Only unlisted models and row 2, the one listed model with DVD and VIDEO, have
            // anything to update.
            if (!m_unlisted && m_modelIndex != 2) {
                break;
            }
            BYTE d[DeviceEvent::kMaxData] = {};
            if (m_driver == nullptr ||
                m_driver->GetEventData(static_cast<WORD>(key & 0xFFFF), d) < 0) {
                break;
            }
            if (d[3] & 0x02) {
                // Row 2 already has the codes 3 and 4 from its table; an unlisted model gets them
                // when the device first shows up.
                if (m_unlisted) {
                    Give(11, 3);
                }
                // The two flags replace each other here. VIDEO is tested second, so it remains if
                // both bits are set; with neither bit set the flags stay unchanged.
                m_flags = (m_flags | kFlagDvd) & ~kFlagVideo;
            }
            if (d[2] & 0x01) {
                if (m_unlisted) {
                    Give(12, 4);
                }
                m_flags = (m_flags | kFlagVideo) & ~kFlagDvd;
            }
            break;
        }
        case kNotifyFunction: {
            // Lowest byte first: a key of 0x0207 gives d[0] = 0x07 and d[1] = 0x02.
            const std::array<BYTE, 4> d = {LOBYTE(packed), LOBYTE(packed >> 8),
                                           LOBYTE(packed >> 16), LOBYTE(packed >> 24)};
            // The first report always counts: no earlier one to compare with.
            if (m_haveReport && d[0] == m_lastReport[0]) {
                break;
            }
            m_lastReport = d;
            m_haveReport = true;
            int input = CDeviceCmd::MapUnitFunction(d[0]);
            // Rows 3 and 10 have their analog input as 12 and hold no 13, so without this the
            // lookup would find no function.
            if (m_configuration == kConfigMdSwitch && input == 13) {
                input = 12;
            }
            // Has to come before m_currentFunction is overwritten, as it compares the new input
            // with that of the old function.
            if (m_configuration == kConfigSystem && m_code[kFunctionFileMedia] != kNone &&
                input != Entry(m_code, m_currentFunction)) {
                StopDevice(DeviceSlot::kAudioFileDeck);
            }
            // Becomes kNone when no function holds the input, and is broadcast like that.
            m_currentFunction = FindFunctionByInput(input);
            Broadcast(CUpdateHint::kFunctionChanged, m_currentFunction);
            if (m_currentFunction == kFunctionCd && m_configuration == kConfigSystem &&
                m_driver != nullptr) {
                // The changer's status then arrives as its own report.
                CDeviceCmd(kCdChangerAddress, m_driver).RequestStatus();
            }
            break;
        }
        case kNotifyVolume:
            // The volume byte is signed: 0xFF is passed on as -1, not 255.
            Broadcast(CUpdateHint::kVolume, static_cast<signed char>(LOBYTE(packed)));
            break;
        default:
            break;
    }
    return 1;
}
