#include "platform/core/profile.h"

#include <mutex>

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
    return section.empty() ? g_root : g_root + "\\" + section;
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
    std::string key = SectionKey(section);
    if (key.empty()) {
        return defaultValue;
    }
    auto v = reg::Registry::Instance().QueryValue(reg::Hive::CurrentUser, key, entry);
    if (!v || v->type != reg::Value::Type::Dword) {
        return defaultValue;
    }
    return static_cast<int>(v->dword);
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue) {
    std::string key = SectionKey(section);
    if (key.empty()) {
        return defaultValue;
    }
    auto v = reg::Registry::Instance().QueryValue(reg::Hive::CurrentUser, key, entry);
    if (!v || v->type != reg::Value::Type::String) {
        return defaultValue;
    }
    return v->str;
}

bool GetProfileBinary(const std::string& section, const std::string& entry,
                      std::vector<std::uint8_t>& data) {
    std::string key = SectionKey(section);
    if (key.empty()) {
        return false;
    }
    auto v = reg::Registry::Instance().QueryValue(reg::Hive::CurrentUser, key, entry);
    if (!v || v->type != reg::Value::Type::Binary) {
        return false;
    }
    data = v->bin;
    return true;
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    std::string key = SectionKey(section);
    return !key.empty() &&
           reg::Registry::Instance().SetValue(reg::Hive::CurrentUser, key, entry,
                                              reg::Value::Dword(static_cast<std::uint32_t>(value)));
}

bool WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value) {
    std::string key = SectionKey(section);
    return !key.empty() && reg::Registry::Instance().SetValue(reg::Hive::CurrentUser, key, entry,
                                                              reg::Value::String(value));
}

bool WriteProfileBinary(const std::string& section, const std::string& entry,
                        const std::vector<std::uint8_t>& data) {
    std::string key = SectionKey(section);
    return !key.empty() && reg::Registry::Instance().SetValue(reg::Hive::CurrentUser, key, entry,
                                                              reg::Value::Binary(data));
}

}  // namespace profile
