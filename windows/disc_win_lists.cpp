// What the display panel's entry lists ask of the window: the Erase dialog
// for their records, and a record or slot made current.
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "ui/component_pane.h"
#include "ui/ui_app.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/transport_panel.h"

void CDiscWin::EraseRecords(int, const int* records) {
    if (m_transport && records != nullptr) {
        PanelCall call(this);
        m_transport->OpenEraseDialog(records);
    }
}

void CDiscWin::MakeRecordCurrent(int record, int) {
    SetCurrentDisc(record, 1);
}

void CDiscWin::SelectComponentDisc(int disc) {
    if (auto* list = dynamic_cast<CComponentList*>(GetSourceItemPane())) {
        PanelCall call(this);
        list->SelectDisc(disc);
        return;
    }
    // Without a component list the slot still becomes the shown disc.
    CUiApp* app = GetUiApp();
    if (COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr) {
        CUpdateHint hint;
        hint.target = CComponentPane::KindToHintTarget(m_kind);
        hint.code = 7;
        hint.value = disc;
        hint.extra[0] = disc;
        doc->UpdateAllViews(nullptr, 1, &hint);
    }
}
