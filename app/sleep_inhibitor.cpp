/*
 * Asks logind over the system D-Bus for a sleep lock and keeps its own copy of the returned
 * descriptor in m_fd, where -1 means no lock. Take() may be repeated without taking a second lock;
 * Release(), also run by the destructor, ends it.
 */
#include "app/sleep_inhibitor.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

CSleepInhibitor::~CSleepInhibitor() {
    Release();
}

bool CSleepInhibitor::Take() {
    if (m_fd >= 0) {
        return true;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid()) {
        return false;
    }
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("Tessaly"),
                     QStringLiteral("The component system is connected"), QStringLiteral("block"));
    if (!reply.isValid() || !reply.value().isValid()) {
        return false;
    }
    // The reply's descriptor closes with it; the lock lives as long as a copy.
    m_fd = ::dup(reply.value().fileDescriptor());
    return m_fd >= 0;
}

void CSleepInhibitor::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Back to -1 so that a second Release() does not close a number reused since, and Take()
        // can ask again.
        m_fd = -1;
    }
}
