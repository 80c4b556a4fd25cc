#include "link/worker_thread.h"

#include <system_error>

#include "platform/core/messages.h"

bool CWorkerThread::Start(const std::string& startEventName, std::function<void()> loop,
                          int timeoutMs) {
    m_started = std::make_unique<synch::NamedEvent>(startEventName);
    m_stop = 0;
    m_running = true;
    try {
        m_thread = std::thread([this, loop = std::move(loop)] {
            m_started->Set();
            loop();
            m_stop = 0;
            m_running = false;
            msg::WakePump();
        });
    } catch (const std::system_error&) {
        // The machine cannot give us a thread: a failed start, not a crash.
        m_running = false;
        m_started.reset();
        return false;
    }
    // A thread's start is the machine's doing, not the units': it is bounded
    // in real time, so that a clock run fast (or a loaded machine) does not
    // take a slow start for a failed one.
    return m_started->WaitRealTime(std::chrono::milliseconds(timeoutMs));
}

void CWorkerThread::Stop(const std::function<void()>& wake) {
    if (m_thread.joinable()) {
        RequestStop();
        if (wake) {
            wake();
        }
        msg::GetPump().WaitWhilePumping([this] { return !m_running.load(); }, synch::kInfinite);
        m_thread.join();
    }
    m_started.reset();
}
