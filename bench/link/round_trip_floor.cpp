/*
 * Makes bare request/reply exchanges against which the link's own round trips can be compared,
 * with nothing but system calls on the near side. One class forks a peer that answers any read
 * with a fixed number of bytes; the other talks to a device that is already running, reached by
 * its path. Both do their setup in the constructor, which returns early when a step fails, so a
 * caller has to check readiness before the first exchange. An exchange then sleeps for the pause,
 * writes the request and polls until the reply is in, which puts the pause inside any time the
 * caller measures.
 */
#include "bench/link/round_trip_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Without raw mode the terminal layer would echo bytes, translate some of them and hold input back
// until a line end, which breaks binary frames.
void MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

// The peer: every read (a request) is answered at once with replyBytes.
[[noreturn]] void Answer(int fd, std::size_t replyBytes) {
    std::vector<unsigned char> reply(replyBytes, 0x5A);
    unsigned char in[256];
    for (;;) {
        const ssize_t got = ::read(fd, in, sizeof in);
        // A closed near end shows up here as end of file or an error, and that is how the child
        // normally ends. It leaves by _exit so that exit handlers and stdio buffers inherited from
        // the parent do not run or flush twice.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            _exit(0);
        }
        // The requests are short enough to come in one read.
        if (::write(fd, reply.data(), reply.size()) < 0) {
            _exit(0);
        }
    }
}

}  // namespace

RoundTripFloor::RoundTripFloor(bool usb, std::size_t replyBytes)
    : m_usb(usb), m_replyBytes(replyBytes) {
    int far = -1;
    if (usb) {
        int pair[2];
        // SOCK_SEQPACKET keeps packet boundaries, so one write arrives as one read.
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
            return;
        }
        m_near = pair[0];
        far = pair[1];
    } else {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return;
        }
        const char* name = ptsname(master);
        const int slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave < 0) {
            ::close(master);
            return;
        }
        // Set before the fork, so the modes are in place before any request is written.
        MakeRaw(slave);
        MakeRaw(master);
        m_near = slave;
        far = master;
    }
    // Each process closes the end it does not use; a copy of the near end left open in the child
    // would keep it from ever seeing the close.
    m_peer = fork();
    if (m_peer == 0) {
        ::close(m_near);
        Answer(far, m_replyBytes);
    }
    ::close(far);
}

RoundTripFloor::~RoundTripFloor() {
    if (m_near >= 0) {
        ::close(m_near);
    }
    if (m_peer > 0) {
        // Closing the near end may not be enough, as a process forked later can still hold a copy
        // of it; the signal ends the peer regardless, and waitpid reaps it.
        kill(m_peer, SIGTERM);
        waitpid(m_peer, nullptr, 0);
    }
}

bool RoundTripFloor::RoundTrip(int pauseMs, std::size_t requestBytes) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    std::vector<unsigned char> request(requestBytes, 0x04);
    if (::write(m_near, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::size_t got = 0;
    unsigned char in[256];
    // Only bytes are counted, since a pty may split a reply: 19 bytes arriving as 16 and 3 take
    // two turns. The 2 s limit applies to each wait, not to the whole reply.
    while (got < m_replyBytes) {
        pollfd p{m_near, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(m_near, in, sizeof in);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

SimPeerFloor::SimPeerFloor(bool usb, const std::string& device) : m_usb(usb) {
    if (usb) {
        sockaddr_un addr{};
        // A path as long as the array is refused too, because the copy below includes the
        // terminating zero.
        if (device.size() >= sizeof addr.sun_path) {
            return;
        }
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, device.c_str(), device.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return;
        }
        m_fd = fd;
    } else {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        MakeRaw(fd);
        m_fd = fd;
    }
    // What the units send once the line opens is not a reply.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    unsigned char in[256];
    // The zero time-out takes only what has already arrived and stops at the first empty poll,
    // where a plain read would block.
    for (pollfd p{m_fd, POLLIN, 0}; poll(&p, 1, 0) > 0 && ::read(m_fd, in, sizeof in) > 0;) {
    }
}

SimPeerFloor::~SimPeerFloor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool SimPeerFloor::RoundTrip(int pauseMs, const unsigned char* frame, std::size_t length,
                             unsigned char replyAddress) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (::write(m_fd, frame, length) != static_cast<ssize_t>(length)) {
        return false;
    }
    // Frames are [n][00][60][address][code]...: n + 1 bytes. Over USB each
    // comes in a packet of its own; over the pty they run together.
    std::vector<unsigned char> bytes;
    unsigned char in[256];
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(m_fd, in, sizeof in);
        if (n <= 0) {
            return false;
        }
        bytes.insert(bytes.end(), in, in + n);
        // For 04 00 60 C8 6A 02, whole is 5: that frame is cut and 02 stays until two more bytes
        // complete it. Testing whole >= 4 first keeps bytes[3] inside the frame.
        while (!bytes.empty() && bytes.size() >= std::size_t(bytes[0]) + 1) {
            const std::size_t whole = std::size_t(bytes[0]) + 1;
            const bool reply = whole >= 4 && bytes[3] == replyAddress;
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
            if (reply) {
                return true;
            }
            if (whole == 1) {
                break;  // a zero length byte: nothing to cut
            }
        }
        // A frame does not continue in the next packet, so a leftover must not be joined to it.
        if (m_usb) {
            bytes.clear();
        }
    }
}
