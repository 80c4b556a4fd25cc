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

// The answer a box gives when its default button is taken.
int DefaultAnswer(UINT flags) {
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const UINT type = flags & MB_TYPEMASK;
    const UINT button = (flags & MB_DEFMASK) >> 8;
    if (type >= sizeof kButtons / sizeof kButtons[0] || button > 2) {
        return IDOK;
    }
    return kButtons[type][button];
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
