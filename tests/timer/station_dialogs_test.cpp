// The reconciliation's two dialogs offscreen: the frequency-mismatch
// question with each of its answers, and the preset-memory progress box.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/core/text.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/test_input.h"
#include "timer/freq_mismatch_dlg.h"
#include "timer/preset_progress_dlg.h"
#include "timer/station_prompts_gui.h"

namespace {

// Answers modal dialogs from inside their own loop: a script installed as the modal hook clicks a
// button or sends a message, DoModal returns, and the result and stored answer are checked. The
// environment creates the QApplication before the first test and deletes it after the last, so the
// tests share one. The hook is global to Dialog, so it is set before a dialog runs and cleared
// afterwards. The progress box needs no script, since the test steps it directly between opening
// and closing.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they must outlive this call; hence
        // the statics.
        static int argc = 1;
        static char name[] = "timer_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        gui::Init();
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

// Registered during static initialisation, before the tests run; googletest takes ownership and
// deletes the environment.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Runs the dialog modally with the script acting inside its loop.
int RunWith(Dialog& dlg, std::function<void(Dialog&)> script) {
    // The script may capture the caller's locals by reference, so the hook is cleared once DoModal
    // returns.
    Dialog::SetModalHook(std::move(script));
    const int result = dlg.DoModal();
    Dialog::SetModalHook(nullptr);
    return result;
}

TEST(FreqMismatchDlg, EachButtonGivesItsAnswerAndClosingKeepsTheLastOne) {
    struct Case {
        UINT button;
        int result;
        int answer;
    };
    const Case cases[] = {
        {CFreqMismatchDlg::kIdYes, IDOK, kAnswerYes},
        {CFreqMismatchDlg::kIdNo, IDOK, kAnswerNo},
        {CFreqMismatchDlg::kIdAllComponent, IDOK, kAnswerAllComponent},
        {IDOK, IDOK, kAnswerAllPc},
        {IDCANCEL, IDCANCEL, kAnswerAllPc},  // the answer before stays
    };
    // One dialog serves every case, so the order of the table matters: the IDCANCEL row expects
    // kAnswerAllPc left by the row before it.
    CFreqMismatchDlg dlg;
    EXPECT_EQ(dlg.m_answer, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        dlg.m_text = "A frequency FM 2 Heron 90.00 MHz on PC";
        std::string shown;
        EXPECT_EQ(RunWith(dlg,
                          [&](Dialog& d) {
                              shown = d.GetDlgItemText(CFreqMismatchDlg::kIdText);
                              if (c.button == IDCANCEL) {
                                  d.SendMessage(WM_CLOSE, 0, 0);  // it has no Cancel button
                              } else {
                                  gui::test::ClickItem(&d, c.button);
                              }
                          }),
                  c.result);
        EXPECT_EQ(shown, dlg.m_text);
        EXPECT_EQ(dlg.m_answer, c.answer);
    }
    // The end request of the application closes it like Cancel.
    EXPECT_EQ(RunWith(dlg, [](Dialog& d) { d.SendMessage(WM_USER + 15, 0, 0); }), IDCANCEL);
    EXPECT_EQ(dlg.m_answer, kAnswerAllPc);
}

TEST(StationPromptsGui, AQuestionClosedWithoutAChoiceIsNoAnswer) {
    CStationPromptsGui prompts;
    Dialog::SetModalHook([](Dialog& d) { gui::test::ClickItem(&d, CFreqMismatchDlg::kIdNo); });
    EXPECT_EQ(prompts.AskFreqMismatch("text"), kAnswerNo);
    Dialog::SetModalHook([](Dialog& d) { d.SendMessage(WM_CLOSE, 0, 0); });
    // The same prompts object returned kAnswerNo just before, so an earlier answer must not leak
    // into this one.
    EXPECT_EQ(prompts.AskFreqMismatch("text"), kAnswerNone);
    Dialog::SetModalHook(nullptr);
}

TEST(StationPromptsGui, TheProgressBoxStepsOncePerPresetWritten) {
    CStationPromptsGui prompts;
    prompts.OpenProgress(0, 3);
    CPresetProgressDlg* box = prompts.GetProgress();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(box->GetPos(), 0);
    const std::string text = "FM  2" + cp932::FromUtf8("を設定中。");
    prompts.StepProgress(text);
    prompts.StepProgress("FM  3");
    // Two steps from 0 give 2, whatever the texts say; the status shows only the latest text.
    EXPECT_EQ(box->GetPos(), 2);
    EXPECT_EQ(box->GetDlgItemText(CPresetProgressDlg::kIdStatus), "FM  3");
    prompts.CloseProgress();
    EXPECT_EQ(prompts.GetProgress(), nullptr);
    prompts.StepProgress("after");  // nothing to step
}

}  // namespace
