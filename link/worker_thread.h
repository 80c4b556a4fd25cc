#pragma once
// A transport's read thread: started under a named start event and waited
// for, stopped through a flag that its loop looks at, and joined while the
// window messages keep going (the loop may be waiting on a window).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/sync.h"

class CReadThread {
public:
    // Runs loop on a thread of its own; true once the thread has started
    // within timeoutMs. The loop returns when StopRequested() says so.
    bool Start(const std::string& startEventName, std::function<void()> loop, int timeoutMs);
    bool StopRequested() const { return m_stop != 0; }
    // Raises the stop flag, calls wake so that a blocked read sees it, and
    // returns once the thread has ended. Without a thread it does nothing.
    void Stop(const std::function<void()>& wake = {});

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_stop{0};
    std::unique_ptr<synch::NamedEvent> m_started;
};
