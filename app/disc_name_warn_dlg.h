#pragma once
// The warning before an MD's disc name is edited. Its check box, stored on
// every way out, silences it until the program is started again (a flag of
// MD deck A kept in memory).
#include "platform/gui/dialog.h"

class CMdDeck;

class CDiscNameWarnDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 974;
    static constexpr UINT kCheckId = 1111;

    explicit CDiscNameWarnDlg(Wnd* parent = nullptr);
    // The deck whose flag it keeps; MD deck A of the document when not set.
    void SetDeck(CMdDeck* deck) { m_deck = deck; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CMdDeck* Deck() const;
    void StoreCheck();

    CMdDeck* m_deck = nullptr;
};
