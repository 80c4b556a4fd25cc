/*
 * Carries packets between the simulator and one connected program over a Unix-domain socket that
 * does not block. Listen opens the socket file, Accept takes a client, and ReadPacket and Send
 * then work on that client until it goes away or is dropped. A descriptor of -1 means closed, and
 * the calls test for it. Close drops the client as well and removes the file.
 */
#include "sim/packet_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// The process id and a counter keep paths apart between processes and within one.
std::string FreshPath() {
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (dir && *dir) ? dir : "/tmp";
    return base + "/tessaly-sim-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".sock";
}

}  // namespace

CPacketSocket::~CPacketSocket() {
    Close();
}

bool CPacketSocket::Listen(const std::string& path) {
    Close();
    std::string p = path.empty() ? FreshPath() : path;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero; one too long is refused, not cut.
    if (p.size() >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A socket left behind by an earlier run is replaced; any other file at
    // that path is left alone and the listen fails.
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(p.c_str());
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    // Set only once everything has succeeded, so a failed Listen leaves the object closed.
    m_listen = fd;
    m_path = p;
    return true;
}

void CPacketSocket::Close() {
    DropClient();
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
        ::unlink(m_path.c_str());
    }
}

int CPacketSocket::Accept() {
    if (m_listen < 0) {
        return 0;
    }
    int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    // The extra connection is accepted and closed at once, which takes it off the waiting queue.
    if (m_client >= 0) {
        ::close(fd);
        return 2;
    }
    m_client = fd;
    return 1;
}

void CPacketSocket::DropClient() {
    if (m_client >= 0) {
        ::close(m_client);
        m_client = -1;
    }
}

bool CPacketSocket::ReadPacket(std::vector<std::uint8_t>& out, bool& got, std::size_t& fullSize) {
    got = false;
    if (m_client < 0) {
        return false;
    }
    std::uint8_t buf[1024];
    // MSG_TRUNC makes recv return the packet's real length: 2000 bytes sent give a fullSize of
    // 2000 with 1024 kept.
    ssize_t n = ::recv(m_client, buf, sizeof buf, MSG_TRUNC);
    if (n < 0) {
        // Nothing to read yet: true, with got still false.
        if (errno == EAGAIN || errno == EINTR) {
            return true;
        }
        DropClient();
        return false;
    }
    if (n == 0) {
        DropClient();  // an empty packet cannot be told from the end here
        return false;
    }
    fullSize = static_cast<std::size_t>(n);
    std::size_t kept = std::min<std::size_t>(fullSize, sizeof buf);
    out.assign(buf, buf + kept);
    got = true;
    return true;
}

bool CPacketSocket::Send(const std::vector<std::uint8_t>& bytes) {
    if (m_client < 0) {
        return false;
    }
    // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. A failed send leaves
    // the client connected.
    ssize_t n = ::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == static_cast<ssize_t>(bytes.size());
}

}  // namespace sim
