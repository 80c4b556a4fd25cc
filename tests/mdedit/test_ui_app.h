#pragma once
// The application object as the MD edit dialogs' tests need it: installed
// while it lives, keeping the active dialog, with the document the test
// gives; what the dialogs do not ask for does nothing.
#include "ui/ui_app.h"

namespace mdtest {

class TestUiApp : public CUiApp {
public:
    explicit TestUiApp(COrvalisDoc* doc = nullptr) : m_doc(doc) { SetUiApp(this); }
    ~TestUiApp() override { SetUiApp(nullptr); }
    TestUiApp(const TestUiApp&) = delete;
    TestUiApp& operator=(const TestUiApp&) = delete;

    COrvalisDoc* GetDocument() const override { return m_doc; }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return m_active; }
    void SetActiveDialog(Dialog* d) override { m_active = d; }
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

protected:
    COrvalisDoc* m_doc;
    Dialog* m_active = nullptr;
};

}  // namespace mdtest
