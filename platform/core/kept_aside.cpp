#include "platform/core/kept_aside.h"

#include <mutex>
#include <utility>

namespace keptaside {
namespace {

// Nobody may take the list for a long run: a file damaged again and again
// must not make it grow without end.
constexpr std::size_t kMostKept = 32;

std::mutex g_mutex;
std::vector<Entry> g_entries;

}  // namespace

void Note(const std::filesystem::path& file, const std::filesystem::path& aside, bool mended) {
    std::lock_guard lock(g_mutex);
    if (g_entries.size() < kMostKept) {
        g_entries.push_back({file, aside, mended, false});
    }
}

void NoteNotMended(const std::filesystem::path& file) {
    std::lock_guard lock(g_mutex);
    for (Entry& e : g_entries) {
        if (e.file == file && (e.mended || e.unmended)) {
            e.mended = false;
            e.unmended = true;
            return;
        }
    }
    if (g_entries.size() < kMostKept) {
        g_entries.push_back({file, {}, false, true});
    }
}

std::vector<Entry> Take() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_entries, {});
}

void Clear() {
    std::lock_guard lock(g_mutex);
    g_entries.clear();
}

}  // namespace keptaside
