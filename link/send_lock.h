#pragma once
// The named lock that keeps a transport's frame writes one at a time.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/sync.h"

class CSendLock {
public:
    void Create(const std::string& name) { m_mutex = std::make_unique<synch::NamedMutex>(name); }
    void Release() { m_mutex.reset(); }
    bool IsCreated() const { return m_mutex != nullptr; }
    // Runs send while holding the lock and gives its result; errLocked when
    // the lock was not had within timeoutMs.
    int Run(int timeoutMs, int errLocked, const std::function<int()>& send);

private:
    std::unique_ptr<synch::NamedMutex> m_mutex;
};
