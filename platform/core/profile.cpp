/*
 * Reads and writes typed settings below one root key of the current user's hive. The getters go
 * through Query and the writers through Store, and both build the full key with SectionKey, so
 * SetRoot has to come first. The mutex guards just the root string and is released before the
 * registry is called.
 */
#include "platform/core/profile.h"

#include <mutex>
#include <optional>

#include "platform/core/registry.h"

namespace profile {
namespace {

std::mutex g_mutex;
std::string g_root;

// The key of a section, or empty when no root is set.
std::string SectionKey(const std::string& section) {
    std::lock_guard lock(g_mutex);
    if (g_root.empty()) {
        return {};
    }
    // With the root "Software\App", section "SubWindow\Position" gives
    // "Software\App\SubWindow\Position"; an empty section means the root key itself.
    return section.empty() ? g_root : g_root + "\\" + section;
}

// The entry's value when the section has a key and the value is of the type.
std::optional<reg::Value> Query(const std::string& section, const std::string& entry,
                                reg::Value::Type type) {
    const std::string key = SectionKey(section);
    if (key.empty()) {
        return std::nullopt;
    }
    auto v = reg::Registry::Instance().QueryValue(reg::Hive::CurrentUser, key, entry);
    // A value of another type counts as missing and is not converted: GetProfileInt on an entry
    // stored as a string returns its default.
    if (!v || v->type != type) {
        return std::nullopt;
    }
    return v;
}

// Stores the value under the section's key; false without a root.
bool Store(const std::string& section, const std::string& entry, const reg::Value& value) {
    const std::string key = SectionKey(section);
    return !key.empty() &&
           reg::Registry::Instance().SetValue(reg::Hive::CurrentUser, key, entry, value);
}

}  // namespace

void SetRoot(const std::string& root) {
    std::lock_guard lock(g_mutex);
    g_root = root;
}

const std::string& Root() {
    std::lock_guard lock(g_mutex);
    return g_root;
}

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    auto v = Query(section, entry, reg::Value::Type::Dword);
    // Reverses the cast in WriteProfileInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return v ? static_cast<int>(v->dword) : defaultValue;
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue) {
    auto v = Query(section, entry, reg::Value::Type::String);
    return v ? v->str : defaultValue;
}

bool GetProfileBinary(const std::string& section, const std::string& entry,
                      std::vector<std::uint8_t>& data) {
    auto v = Query(section, entry, reg::Value::Type::Binary);
    if (!v) {
        // The caller's data keeps its former contents here, so a default may be put in it
        // beforehand.
        return false;
    }
    data = v->bin;
    return true;
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    return Store(section, entry, reg::Value::Dword(static_cast<std::uint32_t>(value)));
}

bool WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value) {
    return Store(section, entry, reg::Value::String(value));
}

bool WriteProfileBinary(const std::string& section, const std::string& entry,
                        const std::vector<std::uint8_t>& data) {
    return Store(section, entry, reg::Value::Binary(data));
}

}  // namespace profile
