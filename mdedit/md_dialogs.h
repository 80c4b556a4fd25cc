#pragma once
// The recording-settings and play-mode dialogs that the transport panel
// opens, with the arguments it makes them with. Their controls and what
// they send come with each dialog; until then each one closes with IDCANCEL
// as soon as its loop runs, so that opening it changes nothing on the deck.
#include "platform/core/types.h"
#include "platform/gui/dialog.h"

class CMdDialog : public Dialog {
public:
    CMdDialog(UINT idd, Wnd* parent) : Dialog(idd, parent) {}

protected:
    bool OnInitDialog() override;
};

class CMdPlayModeDlg : public CMdDialog {
public:
    static constexpr UINT IDD = 950;
    CMdPlayModeDlg(Wnd* parent, int kind, int dubbing)
        : CMdDialog(IDD, parent), m_kind(kind), m_dubbing(dubbing) {}
    int GetKind() const { return m_kind; }
    int IsDubbing() const { return m_dubbing; }

private:
    int m_kind;
    int m_dubbing;
};

class CPlayRangeDlg : public CMdDialog {
public:
    static constexpr UINT IDD = 949;
    CPlayRangeDlg(Wnd* parent, int kind) : CMdDialog(IDD, parent), m_kind(kind) {}
    int GetKind() const { return m_kind; }

private:
    int m_kind;
};

class CRecLevelDlg : public CMdDialog {
public:
    static constexpr UINT IDD = 850;
    explicit CRecLevelDlg(Wnd* parent) : CMdDialog(IDD, parent) {}
};

class CRecOptionsDlg : public CMdDialog {
public:
    static constexpr UINT IDD = 849;
    explicit CRecOptionsDlg(Wnd* parent) : CMdDialog(IDD, parent) {}
};
