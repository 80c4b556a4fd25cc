#include "link/worker_thread.h"

#include "platform/core/messages.h"

bool CWorkerThread::Start(const std::string& startEventName, std::function<void()> loop,
                          int timeoutMs) {
    m_started = std::make_unique<synch::NamedEvent>(startEventName);
    m_stop = 0;
    m_running = true;
    m_thread = std::thread([this, loop = std::move(loop)] {
        m_started->Set();
        loop();
        m_stop = 0;
        m_running = false;
        msg::WakePump();
    });
    return m_started->Wait(timeoutMs);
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
