#pragma once
// Named synchronisation objects: mutexes and manual-reset events shared by
// name inside the process, and the one cross-process lock that says the
// program is already running.
//
// The namespace is synch, not sync: <unistd.h> declares a global function
// sync(), and <atomic> pulls that header in under C++20, so a namespace
// called sync fails to compile next to it.
#include <chrono>
#include <memory>
#include <string>

namespace synch {

// Waits take the system's milliseconds (through the clock); a negative
// timeout waits without limit.
constexpr int kInfinite = -1;

class NamedMutex {
public:
    // Objects of the same name share one mutex.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    // true when acquired within timeoutMs. Recursive for the owning thread,
    // as the system's mutexes are.
    bool Lock(int timeoutMs);
    void Unlock();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

class NamedEvent {
public:
    // Objects of the same name share one event; an empty name makes a
    // private one.
    explicit NamedEvent(const std::string& name = {}, bool initiallySet = false);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    void Set();
    void Reset();
    bool IsSet() const;
    // true when the event was set within timeoutMs.
    bool Wait(int timeoutMs);
    // The same bounded by real time, whatever pace the clock runs at: for
    // what the machine itself does (a thread's start), not the system's time.
    bool WaitRealTime(std::chrono::milliseconds timeout);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// The cross-process named mutex, held through a lock file that the kernel
// releases when the process dies, so a crash never blocks the next start.
class ProcessLock {
public:
    explicit ProcessLock(const std::string& name);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;
    // true when this process now holds the lock; false when another does.
    bool TryAcquire();
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace synch
