#pragma once
// The main bar view: the child of the main frame that holds the bar's
// parts. Its parts, hints and inputs come with their own part of the shell;
// this holds what the application and the main frame use of it now.
#include "model/doc_view.h"
#include "platform/gui/wnd.h"

class CMainFrame;

class COrvalisView : public Wnd, public CDocView {
public:
    // The window the view hid at a minimise: 0 none, 1 Sub Window, 2 Recording Window.
    static constexpr int kHiddenNone = 0;
    static constexpr int kHiddenSubWindow = 1;
    static constexpr int kHiddenRecWindow = 2;

    ~COrvalisView() override;

    // A child filling the frame's client area.
    bool CreateView(CMainFrame* frame);
    // Registers the view with the application and the document.
    void OnInitialUpdate();
    void CreateButtons();
    void RelayoutParts();
    // The bar's Quit. Until the power-off question is built it asks for the
    // quit at once.
    void OnQuit();
    bool IsSubWindowBusy() const { return false; }
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;

    int m_hiddenWindow = kHiddenNone;
    int m_transportLock = 0;

protected:
    void OnSize(UINT type, int cx, int cy) override;
};
