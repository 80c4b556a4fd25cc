/*
 * Runs one send under the named mutex; Create must come before Run.
 */
#include "link/send_lock.h"

int CSendLock::Run(int timeoutMs, int errLocked, const std::function<int()>& send) {
    if (!m_mutex->Lock(timeoutMs)) {
        return errLocked;
    }
    const int result = send();
    m_mutex->Unlock();
    return result;
}
