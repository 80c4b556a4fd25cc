/*
 * Counts the live guards of each name in one map behind a mutex.
 */
#include "ui/showing_name.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<std::string, int>& Holders() {
    static std::map<std::string, int> holders;
    return holders;
}

}  // namespace

CShowingName::CShowingName(std::string name) : m_name(std::move(name)) {
    std::lock_guard lock(g_mutex);
    ++Holders()[m_name];
}

CShowingName::~CShowingName() {
    std::lock_guard lock(g_mutex);
    auto it = Holders().find(m_name);
    // With two guards of one name the count goes 2, 1, 0, and the key is erased only at 0, because
    // Exists tests the key and not the count.
    if (it != Holders().end() && --it->second <= 0) {
        Holders().erase(it);
    }
}

bool CShowingName::Exists(const std::string& name) {
    std::lock_guard lock(g_mutex);
    return Holders().count(name) != 0;
}
