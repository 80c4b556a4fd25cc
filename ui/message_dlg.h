#pragma once
// The modeless message window of the MD deck's long-running operations
// (template 964: a centred text and OK). One at a time: while one exists, a
// second ShowMessage returns -1 and the first stays as it is.
#include <memory>
#include <string>

#include "platform/gui/dialog.h"

class CShowingName;

class CMessageDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 964;
    static constexpr UINT kTextId = 1110;
    static constexpr char kShowingName[] = "Tessaly_Error2_Showing";

    explicit CMessageDlg(Wnd* parent = nullptr);
    ~CMessageDlg() override;

    // 0 when shown, -1 when another message window is up.
    int ShowMessage(const std::string& text);
    bool HoldsName() const { return m_showing != nullptr; }

protected:
    void OnOK() override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    std::unique_ptr<CShowingName> m_showing;
};
