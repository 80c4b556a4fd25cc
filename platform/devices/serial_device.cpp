/*
 * Turns a COM number into a device path and drives that tty with termios calls. Open sets the line
 * up on a local descriptor and stores it in m_fd near the end, after which the waiting, reading
 * and writing methods work on it. A separate eventfd, made in the constructor and kept across
 * Close and Open, lets another thread end a blocked WaitReadable; it stays signalled until
 * ClearWake drains it.
 */
#include "platform/devices/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace dev {

std::string SerialDevicePath(int port) {
    if (port < 1 || port > 4) {
        return {};
    }
    const std::string var = "TESSALY_COM" + std::to_string(port);
    // A variable that is set but empty counts as unset, so port 3 then still gives /dev/ttyS2.
    if (const char* named = std::getenv(var.c_str()); named != nullptr && *named != '\0') {
        return named;
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

SerialDevice::SerialDevice() {
    // Non-blocking, so that ClearWake's read returns at once when no wake is pending instead of
    // stalling Open.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SerialDevice::~SerialDevice() {
    Close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

int SerialDevice::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return -ENOENT;
    }
    // No O_CREAT: only an existing device. Non-blocking so that a missing
    // carrier never holds the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    if (!isatty(fd)) {
        ::close(fd);
        return -ENOTTY;
    }
    // Not shared: TIOCEXCL refuses later opens (but not to root), the lock
    // refuses another holder of the lock whoever it is.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        // Saved first, since close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        const int err = errno;
        ::close(fd);
        return -err;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    // With HUPCL off the kernel leaves DTR alone at the last close, so Close lowers it itself;
    // CLOCAL makes the line ignore carrier.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Zero for both makes a read return at once with whatever has arrived, even nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        ::close(fd);
        return -err;
    }
    // IsOpen turns true only here, once the line is set up; the calls below work on m_fd and need
    // it set. A failing SetDtr does not fail the open, as a pseudo-terminal has no DTR.
    m_fd = fd;
    SetDtr(false);
    PurgeInput();
    // A wake left from an earlier session would otherwise make the first WaitReadable return 0.
    ClearWake();
    return 0;
}

void SerialDevice::Close() {
    if (m_fd < 0) {
        return;
    }
    SetDtr(false);
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

int SerialDevice::WaitReadable() {
    if (m_fd < 0) {
        return kWaitFailed;
    }
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        // Without an eventfd only the tty is polled; fds[1].revents then stays at its initial 0,
        // so the wake test below is false.
        const int n = poll(fds, m_wakeFd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return kWaitFailed;
        }
        // Tested first, so a wake wins over waiting bytes, which stay in the driver for a later
        // call.
        if (fds[1].revents & POLLIN) {
            return 0;
        }
        // Before POLLIN: a hung-up tty reports POLLIN as well, for ever, but
        // has nothing to read.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Pause before reporting, so a caller that retries does not
            // spin; a wake still ends the pause.
            poll(&fds[1], m_wakeFd >= 0 ? 1 : 0, kFailedWaitPauseMs);
            return (fds[0].revents & POLLHUP) != 0 ? kWaitHungUp : kWaitFailed;
        }
        if (fds[0].revents & POLLIN) {
            return 1;
        }
    }
}

void SerialDevice::Wake() {
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        // Adds 1 to the eventfd's counter, so wakes merge: three calls leave 3, and ClearWake's
        // single read takes it back to 0.
        [[maybe_unused]] ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }
}

void SerialDevice::ClearWake() {
    if (m_wakeFd >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &value, sizeof value);
    }
}

int SerialDevice::BytesWaiting() {
    int n = 0;
    if (m_fd < 0 || ioctl(m_fd, FIONREAD, &n) != 0) {
        return 0;
    }
    return n;
}

int SerialDevice::Read(BYTE* buffer, int n) {
    if (m_fd < 0 || n <= 0) {
        return -1;
    }
    for (;;) {
        const ssize_t r = ::read(m_fd, buffer, static_cast<size_t>(n));
        if (r >= 0) {
            return static_cast<int>(r);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN ? 0 : -1;
    }
}

int SerialDevice::Write(const BYTE* data, int n, int timeoutMs) {
    if (m_fd < 0) {
        return -1;
    }
    // The line's write time-out is real time: it guards against a stuck
    // device, not a duration of the system.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int done = 0;
    while (done < n) {
        // The line may take only part of the data: of 10 bytes, a first write of 6 leaves done at
        // 6, and the next sends 4 from data + 6.
        const ssize_t w = ::write(m_fd, data + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += static_cast<int>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0 && errno != EAGAIN) {
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked only after a write that took nothing, so even a time-out of 0 gives one attempt;
        // a remainder under 1 ms is cut to 0 and counts as expired.
        if (left.count() <= 0) {
            return -1;
        }
        pollfd out{m_fd, POLLOUT, 0};
        if (poll(&out, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

bool SerialDevice::SetDtr(bool on) {
    if (m_fd < 0) {
        return false;
    }
    int bits = TIOCM_DTR;
    return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

void SerialDevice::PurgeInput() {
    if (m_fd >= 0) {
        tcflush(m_fd, TCIFLUSH);
    }
}

}  // namespace dev
