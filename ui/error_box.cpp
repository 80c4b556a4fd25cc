/*
 * Both entry points end in ShowGuarded, which tests a shared name and holds it while its own box
 * is up.
 */
#include "ui/error_box.h"

#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "ui/showing_name.h"
#include "ui/ui_app.h"

namespace {

int ShowGuarded(const std::string& text, UINT type) {
    if (CShowingName::Exists(CErrorBox::kShowingName)) {
        return CErrorBox::kSuppressed;
    }
    // Has to live until MessageBox returns, because a nested call tests for this name.
    CShowingName showing(CErrorBox::kShowingName);
    CUiApp* app = GetUiApp();
    // Without an application object the box has no owner window.
    return gui::MessageBox(app ? app->GetMainWnd() : nullptr, text, kAppTitle, type);
}

}  // namespace

int CErrorBox::Show(const std::string& text, UINT type) {
    return ShowGuarded(text, type);
}

int CErrorBox::ShowId(UINT stringId, UINT type) {
    if (CShowingName::Exists(kShowingName)) {
        return kSuppressed;  // the text is not even looked up
    }
    return ShowGuarded(res::LoadString(stringId), type);
}
