// What the display panel's entry lists ask of the window: the Erase dialog
// for their records, and a record or slot made current.
#include "model/orvalis_doc.h"
#include "ui/component_pane.h"
#include "ui/item_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/program_list_pane.h"
#include "windows/transport_panel.h"
#include "ui/track_list_pane.h"

void CDiscWin::EraseRecords(int, const int* records) {
    if (m_transport && records != nullptr) {
        PanelCall call(this);
        m_transport->OpenEraseDialog(records);
    }
}

void CDiscWin::MakeRecordCurrent(int record, int) {
    m_currentDisc = record;
    ResetLists();
    PanelCall call(this);
    if (m_display) {
        m_display->SetDisc(record);
        if (CTrackListPane* tracks = m_display->GetTrackList()) {
            tracks->Rebind(record, FALSE);
        }
        if (CProgramListPane* entries = m_display->GetProgramList()) {
            entries->Rebind(record, FALSE);
        }
        if (CDiscListPane* discs = m_display->GetDiscList()) {
            discs->Rebind(record, FALSE);
        }
    }
    if (m_transport) {
        m_transport->SetDisc(record < 0 ? 0 : record);
    }
    if (GetSafeHwnd()) {
        Invalidate();
    }
}

void CDiscWin::SelectComponentDisc(int disc) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (CItemPane* list = GetSourceItemPane()) {
        list->SetCurrentDisc(disc, 0);
    }
    if (doc != nullptr) {
        doc->Broadcast(CComponentPane::KindToHintTarget(m_kind), 7, disc, disc);
    }
}
