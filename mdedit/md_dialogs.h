#pragma once
// The MD edit and recording-settings dialogs that the transport panel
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

// The edit dialogs take the hint target of the window that opens them.
class CMdEditDialog : public CMdDialog {
public:
    CMdEditDialog(UINT idd, int deckCode, Wnd* parent)
        : CMdDialog(idd, parent), m_deckCode(deckCode) {}
    int GetDeckCode() const { return m_deckCode; }

private:
    int m_deckCode;
};

class CUndoDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 951;
    CUndoDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CMoveDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 103;
    CMoveDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CDivideDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 842;
    CDivideDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CCombineDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 105;
    CCombineDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CFadeInDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 108;
    CFadeInDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CFadeOutDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 114;
    CFadeOutDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CLevelShiftDlg : public CMdEditDialog {
public:
    static constexpr UINT IDD = 116;
    CLevelShiftDlg(int deckCode, Wnd* parent) : CMdEditDialog(IDD, deckCode, parent) {}
};

class CSFEditProgressDlg : public CMdDialog {
public:
    static constexpr UINT IDD = 117;
    explicit CSFEditProgressDlg(Wnd* parent) : CMdDialog(IDD, parent) {}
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
