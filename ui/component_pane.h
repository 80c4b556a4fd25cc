#pragma once
// The base of every pane of the component windows: a rectangular part of an
// owner window's client area, bound to one component kind, that draws
// through the owner's DC. Panes are not windows.
#include "platform/core/types.h"

class CComponent;
class CStationDatabase;
class CTunerUnit;
class Dc;
class Wnd;

class CComponentPane {
public:
    // Component kinds (the input numbers the windows use as their kinds).
    static constexpr int kKindCd = 0;
    static constexpr int kKindMd = 1;
    static constexpr int kKindTuner = 2;
    static constexpr int kKindPcCd = 9;
    static constexpr int kKindFiles = 10;
    static constexpr int kNoKind = 255;
    // Window flags.
    static constexpr int kSingleWindow = 0x100;
    static constexpr int kDubbingWindow = 0x200;
    static constexpr int kDubbingSource = 0x10000;
    static constexpr int kDubbingTarget = 0x20000;
    static constexpr int kViewModeBits = 0xF;

    CComponentPane(int kind, Wnd* owner, int flags);
    CComponentPane(const CComponentPane&) = delete;
    CComponentPane& operator=(const CComponentPane&) = delete;

    // The table of operations, in its order.
    virtual ~CComponentPane();
    virtual void Draw(Dc* dc);
    virtual int SetDisc(int disc);

    // The document's objects; null when the kind has none.
    static CComponent* GetComponent(int kind);
    static CTunerUnit* GetTunerUnit();
    static CStationDatabase* GetStationDatabase();

    int SetKind(int kind);
    int GetDubbingSourceKind() const;
    int GetDubbingTargetKind() const;
    static int KindToHintTarget(int kind);
    // Draws the pane through a DC of the owner, once the owner exists.
    void Redraw();
    BOOL IsSourceSide() const;
    static BOOL IsDiscKind(int kind);
    static BOOL IsDiscOrFileKind(int kind);
    static BOOL IsDiscFileOrTunerKind(int kind);
    // 0 component view, 1 File Media view, 2 Disc Library view.
    int GetViewMode() const;
    void SetViewMode(int mode);

    int GetKind() const { return m_kind; }
    int GetFlags() const { return m_flags; }
    int GetDisc() const { return m_disc; }
    Wnd* GetOwnerWnd() const { return m_owner; }
    CComponent* Component() const { return m_component; }

protected:
    Wnd* m_owner;
    int m_kind;
    CComponent* m_component;
    CTunerUnit* m_tuner;
    CStationDatabase* m_stations;
    int m_flags;
    int m_disc = 0;
};
