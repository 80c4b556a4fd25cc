/*
 * Gives the tests the far end of the simulator's link, as a tty or as a packet socket. Both
 * clients wait in poll for a bounded time before they take data, so a silent simulator yields an
 * empty or short result and not a hang. A failed open or connect leaves the descriptor at -1, and
 * later calls then do nothing and return empty or false.
 */
#include "tests/sim/test_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace simtest {

namespace {

// Held at 0 once the deadline has passed: poll takes a negative timeout as wait for ever, while 0
// still looks once at what is already there.
int Remaining(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string Hex(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X ", b);
        s += h;
    }
    if (!s.empty()) {
        s.pop_back();
    }
    return s;
}

SerialClient::SerialClient(const std::string& path, bool raw) {
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0 && raw) {
        termios t{};
        tcgetattr(m_fd, &t);
        // Outside raw mode the terminal layer may echo input, hold it until a line end and
        // translate bytes, which binary frames do not survive.
        cfmakeraw(&t);
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(m_fd, TCSANOW, &t);
    }
}

SerialClient::~SerialClient() {
    Close();
}

void SerialClient::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void SerialClient::Write(const Bytes& bytes) {
    if (m_fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    }
}

Bytes SerialClient::ReadBytes(std::size_t n, int timeoutMs, int* reads) {
    Bytes out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (reads) {
        *reads = 0;
    }
    while (m_fd >= 0 && out.size() < n) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, Remaining(deadline)) <= 0) {
            break;
        }
        std::uint8_t buf[256];
        // Asks for no more than is still missing, so bytes of the next frame stay queued for the
        // next call: with n = 300 the first read takes at most 256, and after a full one the
        // second at most 44.
        ssize_t got = ::read(m_fd, buf, std::min(sizeof buf, n - out.size()));
        if (got <= 0) {
            break;
        }
        if (reads) {
            ++*reads;
        }
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

Bytes SerialClient::ReadFrame(int timeoutMs) {
    Bytes head = ReadBytes(1, timeoutMs);
    if (head.empty()) {
        return {};
    }
    // The first byte counts the bytes after it: 04 brings four more. They get a fresh timeoutMs,
    // so a frame may take twice that, and a tail that stays away leaves a short frame.
    Bytes rest = ReadBytes(head[0], timeoutMs);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

Bytes SerialClient::Drain(int timeoutMs) {
    return ReadBytes(4096, timeoutMs);
}

bool SerialClient::HungUp(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        int rc = ::poll(&p, 1, Remaining(deadline));
        if (rc <= 0) {
            return false;
        }
        if (p.revents & (POLLHUP | POLLERR)) {
            return true;
        }
        // Waiting data is thrown away to reach the hang-up behind it, so read what matters before
        // calling.
        std::uint8_t buf[64];
        if (::read(m_fd, buf, sizeof buf) <= 0) {
            return true;
        }
    }
    return false;
}

UsbClient::UsbClient(const std::string& path) {
    m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

UsbClient::~UsbClient() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void UsbClient::Send(const Bytes& packet) {
    if (m_fd >= 0) {
        [[maybe_unused]] ssize_t n = ::send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
}

Bytes UsbClient::Recv(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (m_fd < 0 || ::poll(&p, 1, timeoutMs) <= 0) {
        return {};
    }
    std::uint8_t buf[64];  // one transfer
    ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
}

bool UsbClient::HungUp(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (m_fd < 0 || ::poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    std::uint8_t buf[64];
    // 0 is the peer's orderly end; a packet still queued is consumed here and gives false.
    return ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) == 0;
}

}  // namespace simtest
