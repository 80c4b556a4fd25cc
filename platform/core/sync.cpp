/*
 * Mutexes and events opened under one name share a state that Lookup finds in a table of weak
 * pointers, so the state goes with its last user. Lock and Wait test their condition under that
 * state's own mutex and sleep in WaitFor, which measures the limit by the program's clock.
 * ProcessLock stands apart and works between processes, through flock on a file in the temporary
 * folder.
 */
#include "platform/core/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/folders.h"

namespace synch {
namespace {

// Waits on cv until pred holds or timeoutMs of the clock's time ran out,
// looking at the clock at least every kWaitSlice.
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int timeoutMs,
             Pred pred) {
    if (timeoutMs < 0) {
        cv.wait(lock, pred);
        return true;
    }
    const std::uint64_t deadline = clk::Now() + static_cast<std::uint64_t>(timeoutMs);
    // The condition is tested before the clock, so a timeout of 0 still succeeds when it already
    // holds. The sleep is cut into slices because the clock need not keep pace with real time.
    while (!pred()) {
        auto slice = clk::SliceUntil(deadline);
        if (slice == std::chrono::nanoseconds::zero()) {
            return false;
        }
        cv.wait_for(lock, slice);
    }
    return true;
}

// Objects of one kind by name; an entry lives while some object uses it.
template <typename Shared>
std::shared_ptr<Shared> Lookup(const std::string& name, bool& created) {
    // Each Shared type gets its own table, so a mutex and an event may bear the same name. Table
    // and mutex are never deleted, which keeps them usable while static objects are destroyed at
    // exit.
    static std::mutex* mutex = new std::mutex;
    static auto* table = new std::map<std::string, std::weak_ptr<Shared>>;
    created = true;
    if (name.empty()) {
        return std::make_shared<Shared>();
    }
    std::lock_guard lock(*mutex);
    // Nothing removes an entry when its last user goes, so dead ones are swept out here.
    for (auto it = table->begin(); it != table->end();) {
        it = it->second.expired() ? table->erase(it) : std::next(it);
    }
    auto& slot = (*table)[name];
    if (auto existing = slot.lock()) {
        created = false;
        return existing;
    }
    auto fresh = std::make_shared<Shared>();
    slot = fresh;
    return fresh;
}

}  // namespace

// ---- NamedMutex --------------------------------------------------------------

struct NamedMutex::Shared {
    // Guards the fields below and is held only briefly; a thread owns the named mutex through
    // owner and depth, not by holding this one.
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
};

NamedMutex::NamedMutex(const std::string& name) {
    bool created = false;
    m_shared = Lookup<Shared>(name, created);
}

NamedMutex::~NamedMutex() = default;

bool NamedMutex::Lock(int timeoutMs) {
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->owner == me) {
        ++m_shared->depth;
        return true;
    }
    if (!WaitFor(m_shared->released, lock, timeoutMs,
                 [&] { return m_shared->owner == std::thread::id(); })) {
        return false;
    }
    m_shared->owner = me;
    m_shared->depth = 1;
    return true;
}

void NamedMutex::Unlock() {
    std::lock_guard lock(m_shared->mutex);
    // Only the owner releases, as with the system's mutexes.
    if (m_shared->owner != std::this_thread::get_id() || m_shared->depth == 0) {
        return;
    }
    // Each Lock needs its own Unlock: after two locks depth goes 2, 1, 0, and only at 0 is the
    // owner cleared. Waking one waiter is enough, as only one can take over.
    if (--m_shared->depth == 0) {
        m_shared->owner = std::thread::id();
        m_shared->released.notify_one();
    }
}

// ---- NamedEvent ----------------------------------------------------------------

struct NamedEvent::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

NamedEvent::NamedEvent(const std::string& name, bool initiallySet) {
    bool created = false;
    m_shared = Lookup<Shared>(name, created);
    // Opening an existing event leaves its state alone.
    if (created && initiallySet) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->set = true;
    }
}

NamedEvent::~NamedEvent() = default;

void NamedEvent::Set() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->set = true;
    }
    // All waiters wake, since the event stays set until Reset; a wait does not clear it.
    m_shared->changed.notify_all();
}

void NamedEvent::Reset() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->set = false;
}

bool NamedEvent::IsSet() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->set;
}

bool NamedEvent::Wait(int timeoutMs) {
    std::unique_lock lock(m_shared->mutex);
    return WaitFor(m_shared->changed, lock, timeoutMs, [&] { return m_shared->set; });
}

bool NamedEvent::WaitRealTime(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, timeout, [&] { return m_shared->set; });
}

// ---- ProcessLock ------------------------------------------------------------------

ProcessLock::ProcessLock(const std::string& name) {
    // The name becomes a file name: anything but plain characters is replaced,
    // so no name reaches outside the temporary folder.
    std::string file;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        // Different names can meet in one file: "a/b" and "a_b" both become "a_b".
        file += plain ? c : '_';
    }
    if (file.empty() || file.find_first_not_of('.') == std::string::npos) {
        file = "_" + file;
    }
    m_path = (folders::TempFolder() / (file + ".lock")).string();
}

ProcessLock::~ProcessLock() {
    Release();
}

bool ProcessLock::TryAcquire() {
    // A second open would make a separate open file, whose flock would conflict with the one
    // already held here.
    if (m_fd >= 0) {
        return true;
    }
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // flock belongs to the open file: the kernel drops it when the process
    // dies, however it dies.
    int r;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once instead of blocking; only a call
        // interrupted by a signal is repeated.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// The file itself stays: if it were removed, one process could hold the old file while another
// locked a new one of the same name.
void ProcessLock::Release() {
    if (m_fd < 0) {
        return;
    }
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace synch
