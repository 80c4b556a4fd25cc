/*
 * Carries the kit's packets over one connected Unix-domain socket. Open stores the descriptor,
 * which the other calls load once each, and Close takes it away. Read never blocks; WaitRead
 * sleeps in poll until Read has something to report or Wake signals the eventfd. Read, Write and
 * Query go through MarkGone when they find the other end gone, which keeps the device change to
 * one broadcast per connection.
 */
#include "platform/devices/usb_pipe_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/devices/device_change.h"

namespace dev {

namespace {

constexpr short kHangUp = POLLHUP | POLLERR;

// The simulated kit closed the connection, or the connection failed.
bool HungUp(int fd) {
    // POLLHUP and POLLERR are reported without being asked for, and the zero timeout makes this a
    // look, not a wait.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & kHangUp) != 0;
}

}  // namespace

UsbPipeSocket::UsbPipeSocket() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

UsbPipeSocket::~UsbPipeSocket() {
    Close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

int UsbPipeSocket::Open(const std::string& path) {
    Close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        return -ENAMETOOLONG;
    }
    // The size check leaves room for the terminating zero: with the 108 bytes Linux gives
    // sun_path, 107 characters is the longest path accepted.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -errno;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, so the reason is saved first.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    m_gone = false;
    m_fd = fd;
    return 0;
}

void UsbPipeSocket::Close() {
    // The exchange hands the descriptor to one caller, so a second Close finds -1 and cannot close
    // the same number again.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
    }
}

void UsbPipeSocket::MarkGone() {
    if (!m_gone.exchange(true)) {
        BroadcastDeviceChange(kDeviceTreeChanged);
    }
}

int UsbPipeSocket::Read(BYTE* buffer, int size) {
    const int fd = m_fd;
    if (fd < 0 || size <= 0) {
        return -1;
    }
    // A datagram longer than size is cut, as a transfer of size bytes would be.
    const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (n > 0) {
        return static_cast<int>(n);
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return 0;
        }
        MarkGone();
        return -1;
    }
    // 0: an empty datagram, or the end of the connection.
    if (HungUp(fd)) {
        MarkGone();
        return -1;
    }
    return 0;
}

int UsbPipeSocket::WaitRead(BYTE* buffer, int size) {
    const int fd = m_fd;
    if (fd < 0 || size <= 0 || m_wakeFd < 0) {
        return UsbPipe::WaitRead(buffer, size);
    }
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // A wake wins over a packet that is ready too; the packet stays in the socket for the next
        // read. Reading the eventfd resets its counter, so several wakes before this point end
        // only one wait.
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &value, sizeof value);
            return 0;
        }
        // A hang-up is reported by Read (it comes with POLLIN).
        const int n = Read(buffer, size);
        if (n != 0) {
            return n;
        }
    }
}

void UsbPipeSocket::Wake() {
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }
}

int UsbPipeSocket::Write(const BYTE* data, int n) {
    const int fd = m_fd;
    if (fd < 0 || n <= 0) {
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, PipeWaitMs(kWriteTimeoutMs));
    // poll counts a hang-up as ready too, so it is checked before the result.
    if ((p.revents & kHangUp) != 0) {
        MarkGone();
        return -1;
    }
    if (ready <= 0) {
        return -1;
    }
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE, which by default ends
    // the process.
    const ssize_t sent = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == n) {
        return 0;
    }
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)) {
        MarkGone();
    }
    return -1;
}

PipeQuery UsbPipeSocket::Query(UsbPipeId /*pipe*/) {
    // Both pipes are the one connection.
    const int fd = m_fd;
    if (fd < 0) {
        return PipeQuery::kInvalid;
    }
    if (m_gone) {
        return PipeQuery::kFailed;
    }
    if (HungUp(fd)) {
        MarkGone();
        return PipeQuery::kFailed;
    }
    return PipeQuery::kReady;
}

}  // namespace dev
