#pragma once
// The Undo dialog: names the MD deck's last edit ("Erase  undo?") and takes
// it back on OK. The edit is read once, when the dialog is made. Device
// notifications reach it and are not acted on.
#include <string>

#include "mdedit/md_edit_dlg.h"

class CUndoDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 951;
    static constexpr UINT kTextUndo = 63172;

    CUndoDlg(int deckCode, Wnd* parent);

    int GetOperation() const { return m_operation; }
    // The name of an undo record's operation; empty for one not listed.
    static std::string OperationName(int operation);
    // What the dialog shows: the name, then "undo?".
    std::string PromptText() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_operation = 0;
    RECT m_textRect{};
};
