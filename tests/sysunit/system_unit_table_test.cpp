// The system unit and the device base without a link: the model table by
// name, the state without a connection, the input tables' edges, the error
// texts by code, and the message-box and string seams they go through.
#include <gtest/gtest.h>

#include "model/device.h"
#include "model/system_unit.h"
#include "platform/core/message_box.h"
#include "sysunit_support.h"

namespace {

using namespace sysunit;

// Row numbers matter, not just a hit: each name has to be found at its own index, and the last
// one, row 12, is the row the unit takes when it has no link.
TEST(SystemUnitTable, FindsEachModelByItsExactName) {
    const char* names[] = {"QX-A230", "QX-A220", "QX-A210",     "QX-A200", "QX-A190",
                           "QX-A180", "QX-A170", "QX-A160",     "QX-A150", "QX-A140",
                           "QX-A130", "QX-A120", "No Connected"};
    // The bound is the table's count, not the length of names, so a model added to the table needs
    // its name here at the same row.
    for (int row = 0; row < CSystemUnit::kModelCount; ++row) {
        EXPECT_EQ(CSystemUnit::FindModel(names[row]), row) << names[row];
    }
    // Near misses in letter case, a trailing blank, a missing last character and the empty string:
    // the match is on the whole name, case included, and a miss is -1 rather than a row.
    for (const char* other : {"qx-a230", "QX-A230 ", "QX-A23", "", "QX-A999"}) {
        EXPECT_EQ(CSystemUnit::FindModel(other), -1) << "'" << other << "'";
    }
}

TEST(SystemUnitTable, WithoutALinkOnlyTheMusicFilesAreThere) {
    RecordingDoc doc;
    CSystemUnit unit(nullptr, &doc);
    EXPECT_EQ(unit.GetAddress(), 0xC0);
    EXPECT_EQ(unit.GetKind(), CDevice::kKindSystemUnit);
    ASSERT_EQ(unit.Init(), 0);
    EXPECT_EQ(unit.GetConfiguration(), 0);
    EXPECT_EQ(unit.GetModelIndex(), 12);
    EXPECT_FALSE(unit.IsUnlisted());
    EXPECT_EQ(unit.GetFlags(), 0x20000u);
    // Starts at a value that is no function, so the 10 below must have been written by the call.
    int current = -1;
    EXPECT_EQ(unit.GetCurrentFunction(current), 0);
    EXPECT_EQ(current, 10);
    std::string text;
    EXPECT_EQ(unit.GetModelName(text), 0);
    EXPECT_EQ(text, "No Connected");
    // The row has no names of its own: the bar still names the music files.
    EXPECT_EQ(unit.GetFunctionName(10, text), 0);
    EXPECT_EQ(text, "AudioFile");
    // Succeeds with an empty name; text still holds "AudioFile" here, so the call has to clear it.
    EXPECT_EQ(unit.GetFunctionName(0, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(unit.GetDestinationCode(current), -10001);
    // Filled with non-zero bytes to show that a failed query still zeroes the caller's array.
    std::array<BYTE, 6> status{1, 2, 3, 4, 5, 6};
    EXPECT_LT(unit.QueryStatus(status), 0);
    EXPECT_EQ(status, (std::array<BYTE, 6>{}));
    EXPECT_LT(unit.WaitForPowerOffAck(), 0);
}

TEST(SystemUnitTable, InputTablesRefuseFunctionsOutsideTheirRange) {
    CSystemUnit unit(nullptr, nullptr);
    ASSERT_EQ(unit.Init(), 0);
    // 255 is also the answer for "none", so it must be refused as an index like any other number
    // outside the table.
    for (int function : {255, 13, -1, 1000}) {
        EXPECT_EQ(unit.GetInputCode(function), 255) << function;
        EXPECT_EQ(unit.SetInputCode(function, 4), 255) << function;
        EXPECT_EQ(unit.GetCurrentInput(function), 255) << function;
        // The preset text shows that a refused function empties the string, although the result is
        // still 0.
        std::string text = "x";
        EXPECT_EQ(unit.GetFunctionName(function, text), 0);
        EXPECT_EQ(text, "") << function;
    }
    // The return value is the code held before: 255 for the unset entry, then 7 when 11 replaces
    // it. A refused function answers 255 too, so only the second call proves that the first one
    // stored its code.
    EXPECT_EQ(unit.SetInputCode(9, 7), 255);
    EXPECT_EQ(unit.SetInputCode(9, 11), 7);
    EXPECT_EQ(unit.GetInputCode(9), 11);
    EXPECT_EQ(unit.FindPcFunctionByInput(11), 9);
    // Functions 9 and 10 now share code 11; a duplicate is accepted and the search settles which
    // one answers.
    EXPECT_EQ(unit.SetInputCode(10, 11), 255);
    EXPECT_EQ(unit.FindPcFunctionByInput(11), 9);  // PC CD first
    EXPECT_EQ(unit.FindPcFunctionByInput(12), 255);
    // Every function of this state has no input: 255 names none of them.
    EXPECT_EQ(unit.FindFunctionByInput(255), 255);
    // The input comes first, then the function. An input belongs to one function at a time, so a
    // new claim clears the old holder's entry to 255.
    unit.ClaimInput(10, 7);
    EXPECT_EQ(unit.FindFunctionByInput(10), 7);
    unit.ClaimInput(10, 10);  // taken from function 7
    EXPECT_EQ(unit.GetCurrentInput(7), 255);
    EXPECT_EQ(unit.FindFunctionByInput(10), 10);
    unit.ClaimInput(10, 255);  // no function: only the others lose it
    EXPECT_EQ(unit.FindFunctionByInput(10), 255);
}

TEST(SystemUnitTable, BeforeInitAListedModelHasNoRowToNameFrom) {
    CSystemUnit unit(nullptr, nullptr);
    std::string text;
    // The same call returns 0 with an empty name once Init has run, even without a link; -1 marks
    // the missing row.
    EXPECT_EQ(unit.GetFunctionName(0, text), -1);
    EXPECT_LT(unit.GetModelName(text), 0);
    EXPECT_EQ(text, "");
}

TEST(SystemUnitTable, SwitchingWithoutALinkStillTellsTheViews) {
    RecordingDoc doc;
    doc.devices = {DeviceSlot::kAudioFileDeck};
    CSystemUnit unit(nullptr, &doc);
    ASSERT_EQ(unit.Init(), 0);
    // Init without a link leaves the unit on function 10, so choosing 1 is a real change. The
    // hint's value, 1, is the new function.
    EXPECT_EQ(unit.SelectFunction(1), 0);
    // Leaving File Media stops the music-file deck.
    EXPECT_EQ(doc.stops, std::vector<DeviceSlot>{DeviceSlot::kAudioFileDeck});
    EXPECT_EQ(Hints(doc.hints), (std::vector<std::vector<int>>{{20, 22, 1}}));
    int out = -1;
    EXPECT_EQ(unit.SelectFunctionAndWait(10, out), 0);
    EXPECT_EQ(out, 10);
    EXPECT_TRUE(doc.mdInputs.empty());
}

TEST(SystemUnitTable, NotificationsOfOtherUnitsAreNotTheSystemUnits) {
    RecordingDoc doc;
    CSystemUnit unit(nullptr, &doc);
    ASSERT_EQ(unit.Init(), 0);
    struct Case {
        WPARAM code;
        // The high byte decides: 0xC0, the unit's address, and 0xC8 are its own, while neighbours
        // such as 0xC1 and 0xC9 are not. In 0x02C0 the address sits in the low byte and does not
        // count.
        int mine;
    } cases[] = {{0xC870, 1}, {0xC070, 1}, {0xC8C7, 1}, {0xB870, 0}, {0xC970, 0},
                 {0xC170, 0}, {0x9870, 0}, {0x0870, 0}, {0x02C0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(unit.OnNotify(c.code, 0x00), c.mine) << std::hex << c.code;
    }
}

TEST(SystemUnitTable, FunctionReportsAndVolumeBecomeHints) {
    RecordingDoc doc;
    CSystemUnit unit(nullptr, &doc);
    ASSERT_EQ(unit.Init(), 0);
    unit.ClaimInput(2, 2);  // TUNER on input 2 (code 0x00)
    // The first report counts even with the code 0x00, the same one again not.
    unit.OnNotify(0xC870, 0x00000000);
    // The upper bytes differ from the first report but the low byte is 0x00 again, so no hint
    // follows: five notifications give four hints.
    unit.OnNotify(0xC870, 0x01020300);
    // An unknown code names no function.
    unit.OnNotify(0xC870, 0x000000FF);
    // The volume is read as a signed byte: 0xF6 is 246 - 256 = -10, and 0x0A is 10.
    unit.OnNotify(0xC8C7, 0xF6);
    unit.OnNotify(0xC8C7, 0x0A);
    EXPECT_EQ(Hints(doc.hints), (std::vector<std::vector<int>>{
                                    {20, 22, 2}, {20, 22, 255}, {20, 27, -10}, {20, 27, 10}}));
}

TEST(DeviceErrorText, EachLinkCodeHasItsText) {
    // Must live as long as the lookups below; without a table they would yield the string's id in
    // digits.
    StringTable strings;
    CDevice device(0x90, nullptr, nullptr);
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-10000, "There is no answer from the disc component."},
        {-10001, "This operation cannot be executed."},
        {-10002, "There is no text data."},
        {-10003, "There is no TOC information."},
        {-10004, "A communication error has occurred."},
        {-10005, "A communication error has occurred."},
        {-10101, "A communication error has occurred."},
        {0, "A communication error has occurred."},
    };
    for (const Case& c : cases) {
        std::string text;
        device.GetErrorText(c.code, text);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(DeviceErrorText, WithoutAStringTableTheTextNamesItsId) {
    CDevice device(0, nullptr, nullptr);
    std::string text;
    device.GetErrorText(-10003, text);
    // Code -10003 maps to string id 63236, and a failed lookup gives that id as decimal text
    // instead of an empty message.
    EXPECT_EQ(text, "63236");
    EXPECT_EQ(msgbox::LoadString(61220), "61220");
}

TEST(MessageBoxSeam, AnswersWithTheDefaultButtonOrTheHandlersChoice) {
    using namespace msgbox;
    struct Case {
        UINT flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {0x000E, IDOK},  // no such style
        // A default past the last button is the first, as the GUI's boxes do.
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
    };
    // No handler is set yet, so each answer comes from the flags alone: MB_YESNOCANCEL with
    // MB_DEFBUTTON3 picks the third button, IDCANCEL.
    for (const Case& c : cases) {
        EXPECT_EQ(Show("text", "caption", c.flags), c.answer) << c.flags;
    }
    std::vector<std::string> asked;
    SetHandler([&](const std::string& text, const std::string& caption, UINT flags) {
        asked.push_back(caption + "|" + text + "|" + std::to_string(flags));
        // No button has this id, which shows that Show hands the handler's answer back unchanged.
        return -1;
    });
    EXPECT_EQ(Show("Sure?", "Tessaly", MB_YESNO), -1);
    // An empty handler restores the default answers. The lambda holds a reference to the local
    // asked, so it must not stay installed after this test.
    SetHandler({});
    EXPECT_EQ(Show("again", "Tessaly", MB_OK), IDOK);
    // The single entry shows that the second box never reached the removed handler; the 4 is
    // MB_YESNO.
    EXPECT_EQ(asked, std::vector<std::string>{"Tessaly|Sure?|4"});
}

}  // namespace
