// The dialogs that the component windows open: the MD edit and
// recording-settings dialogs, the web search, the disc information, the
// disc-name warning, the disc database search and the tuner preset memory.
#include <memory>

#include <QPointer>

#include "app/db_search.h"
#include "app/disc_info_dlg.h"
#include "app/disc_name_warn_dlg.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/web_search_dlg.h"
#include "mdedit/ab_erase_dlg.h"
#include "mdedit/combine_dlg.h"
#include "mdedit/divide_dlg.h"
#include "mdedit/erase_dlg.h"
#include "mdedit/fade_in_dlg.h"
#include "mdedit/fade_out_dlg.h"
#include "mdedit/level_shift_dlg.h"
#include "mdedit/md_play_mode_dlg.h"
#include "mdedit/move_dlg.h"
#include "mdedit/play_range_dlg.h"
#include "mdedit/rec_level_dlg.h"
#include "mdedit/rec_options_dlg.h"
#include "mdedit/sf_edit_progress_dlg.h"
#include "mdedit/undo_dlg.h"
#include "timer/preset_memory_dlg.h"

namespace {

// Chooses the dialog class by its template number and hands it the fields of the arguments that it
// takes. The result is null for an unknown number, and for the disc information when no record is
// given; RunPanelDialog turns that into -1. A new panel dialog needs its case here.
std::unique_ptr<Dialog> MakePanelDialog(UINT idd, const PanelDialogArgs& a) {
    switch (idd) {
        case CUndoDlg::IDD:
            return std::make_unique<CUndoDlg>(a.deckCode, nullptr);
        case CMoveDlg::IDD:
            return std::make_unique<CMoveDlg>(a.deckCode, nullptr);
        case CDivideDlg::IDD:
            return std::make_unique<CDivideDlg>(a.deckCode, nullptr);
        case CCombineDlg::IDD:
            return std::make_unique<CCombineDlg>(a.deckCode, nullptr);
        case CABEraseDlg::IDD:
            return std::make_unique<CABEraseDlg>(a.deckCode, nullptr);
        case CFadeInDlg::IDD:
            return std::make_unique<CFadeInDlg>(a.deckCode, nullptr);
        case CFadeOutDlg::IDD:
            return std::make_unique<CFadeOutDlg>(a.deckCode, nullptr);
        case CLevelShiftDlg::IDD:
            return std::make_unique<CLevelShiftDlg>(a.deckCode, nullptr);
        case CSFEditProgressDlg::IDD:
            return std::make_unique<CSFEditProgressDlg>(nullptr);
        case CEraseDlg::IDD:
            return std::make_unique<CEraseDlg>(a.deckCode, nullptr, a.items, a.editMode);
        case CMdPlayModeDlg::IDD:
            return std::make_unique<CMdPlayModeDlg>(nullptr, a.kind, a.dubbing);
        case CPlayRangeDlg::IDD:
            return std::make_unique<CPlayRangeDlg>(nullptr, a.kind);
        case CRecLevelDlg::IDD:
            return std::make_unique<CRecLevelDlg>(nullptr);
        case CRecOptionsDlg::IDD:
            return std::make_unique<CRecOptionsDlg>(nullptr);
        case CWebSearchDlg::kTemplateId:
            return std::make_unique<CWebSearchDlg>();
        case CDiscInfoDlg::kTemplateId:
            return a.record != nullptr ? std::make_unique<CDiscInfoDlg>(a.record, nullptr, a.isDisc)
                                       : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

int COrvalisApp::RunPresetMemory() {
    CPresetMemoryDlg dialog;
    return dialog.DoModal();
}

// Returns the dialog's own result, or -1 when no dialog could be made for the number. In that case
// the window in args.disable has not been touched.
int COrvalisApp::RunPanelDialog(UINT idd, const PanelDialogArgs& args) {
    std::unique_ptr<Dialog> dialog = MakePanelDialog(idd, args);
    if (!dialog) {
        return -1;
    }
    // The window is disabled only while a dialog exists.
    QPointer<Wnd> owner(args.disable);
    if (owner) {
        owner->EnableWindow(false);
    }
    const int result = dialog->DoModal();
    // The dialog is destroyed before the window takes input again, so the two are never usable
    // side by side.
    dialog.reset();
    if (owner) {
        owner->EnableWindow(true);
    }
    return result;
}

// The caller keeps the search between calls and sees it only as void. An empty pointer is filled
// at the first call, and owner counts only then. A pointer that is not empty must have been filled
// here, since the cast does not check the type. The shared pointer still destroys it as a
// CDbSearch.
void COrvalisApp::RunDbSearch(Wnd* owner, std::shared_ptr<void>& search) {
    if (!search) {
        search = std::make_shared<CDbSearch>(owner);
    }
    static_cast<CDbSearch*>(search.get())->Run();
}

// Null until the view has had its initial update, and again after the view is destroyed.
Wnd* COrvalisApp::GetMainBarView() const {
    return m_pView;
}

int COrvalisApp::RunDiscNameWarning() {
    CDiscNameWarnDlg dialog;
    return dialog.DoModal();
}
