#pragma once
// The link's worker threads (the ports' read threads, the driver's receive
// thread): started under a named start event and waited for, stopped through
// a flag that the loop looks at, and joined while the window messages keep
// going (the loop may be inside a SendMessage that only the waiting thread
// can answer).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/sync.h"

class CWorkerThread {
public:
    // Runs loop on a thread of its own; true once the thread has started
    // within timeoutMs. The loop returns when StopRequested() says so.
    bool Start(const std::string& startEventName, std::function<void()> loop, int timeoutMs);
    // From Start until Stop.
    bool IsStarted() const { return m_started != nullptr; }
    // Raises the stop flag without waiting for the loop to see it.
    void RequestStop() { m_stop = 1; }
    bool StopRequested() const { return m_stop != 0; }
    // Raises the stop flag, calls wake so that a blocked read sees it, and
    // returns once the thread has ended (at once when none runs).
    void Stop(const std::function<void()>& wake = {});

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_stop{0};
    std::unique_ptr<synch::NamedEvent> m_started;
};
