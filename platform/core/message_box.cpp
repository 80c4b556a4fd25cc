/*
 * Answers message-box requests and string-table lookups through two replaceable callbacks that
 * share one mutex. Show and LoadString copy the callback under the lock and call it after
 * releasing it, so a callback may itself call the functions here without deadlock. Without a
 * callback, the box is logged and answered from a table, and the text is the id itself.
 */
#include "platform/core/message_box.h"

#include <mutex>

#include "platform/core/log.h"

namespace msgbox {

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
Handler& CurrentHandler() {
    static Handler handler;
    return handler;
}
StringProvider& CurrentProvider() {
    static StringProvider provider;
    return provider;
}

// The answer a box gives when its default button is taken; a default past
// the box's last button is its first, as the desktop's boxes have it.
int DefaultAnswer(UINT flags) {
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDOK}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDYES},   {IDRETRY, IDCANCEL, IDRETRY},
    };
    const UINT type = flags & MB_TYPEMASK;
    // The table has six rows; types 6 to 15 have none and get IDOK.
    if (type >= sizeof kButtons / sizeof kButtons[0]) {
        return IDOK;
    }
    // MB_YESNO with MB_DEFBUTTON2 (0x0100) gives row 4, column 1: IDNO. Defaults 3 to 15 take
    // column 0.
    const UINT button = (flags & MB_DEFMASK) >> 8;
    return kButtons[type][button > 2 ? 0 : button];
}

}  // namespace

int Show(const std::string& text, const std::string& caption, UINT flags) {
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(Lock());
        handler = CurrentHandler();
    }
    if (handler) {
        return handler(text, caption, flags);
    }
    logs::Write("message box: " + caption + ": " + text);
    return DefaultAnswer(flags);
}

void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> guard(Lock());
    CurrentHandler() = std::move(handler);
}

std::string LoadString(UINT id) {
    StringProvider provider;
    {
        std::lock_guard<std::mutex> guard(Lock());
        provider = CurrentProvider();
    }
    return provider ? provider(id) : std::to_string(id);
}

void SetStringProvider(StringProvider provider) {
    std::lock_guard<std::mutex> guard(Lock());
    CurrentProvider() = std::move(provider);
}

}  // namespace msgbox
