#include "sim/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

CSerialLine::~CSerialLine() {
    Close();
}

bool CSerialLine::Open() {
    Close();
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char name[128];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return false;
    }
    // Open and close the slave once: until it has been opened the master
    // does not report the hang-up by which we see that nobody has it. Its
    // settings stay the system's defaults, as a real port's would, so a
    // program that does not set the line up fails here as it would there.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(fd);
        return false;
    }
    ::close(slave);
    m_master = fd;
    m_slavePath = name;
    m_open = false;
    return true;
}

void CSerialLine::Close() {
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_open = false;
}

bool CSerialLine::CheckOpen() {
    if (m_master < 0) {
        bool changed = m_open;
        m_open = false;
        return changed;
    }
    pollfd p{m_master, POLLIN, 0};
    int rc = ::poll(&p, 1, 0);
    // POLLIN with the slave gone means data still to read; the hang-up is
    // taken once it has been read (Read reports it).
    bool open = !(rc > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN));
    bool changed = open != m_open;
    m_open = open;
    return changed;
}

bool CSerialLine::Read(std::vector<std::uint8_t>& out) {
    if (m_master < 0) {
        return false;
    }
    std::uint8_t buf[512];
    for (;;) {
        ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return true;
        }
        return false;  // EIO: the slave hung up
    }
}

bool CSerialLine::Write(const std::vector<std::uint8_t>& bytes) {
    if (m_master < 0 || !m_open) {
        return false;
    }
    std::size_t done = 0;
    int stalls = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && ++stalls < 100) {
            // The program does not read: wait a little for room.
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

std::string CSerialLine::DescribeSettings(bool* proper) const {
    termios t{};
    if (m_master < 0 || tcgetattr(m_master, &t) != 0) {  // the master reads the slave's
        if (proper) {
            *proper = false;
        }
        return "unknown";
    }
    std::string text;
    speed_t speed = cfgetospeed(&t);
    struct {
        speed_t code;
        const char* text;
    } const kSpeeds[] = {{B9600, "9600"},   {B19200, "19200"},   {B38400, "38400"},
                         {B57600, "57600"}, {B115200, "115200"}, {B0, "0"}};
    text = "other speed";
    for (const auto& s : kSpeeds) {
        if (s.code == speed) {
            text = s.text;
        }
    }
    bool ok = speed == B38400;
    bool cs8 = (t.c_cflag & CSIZE) == CS8;
    text += cs8 ? " 8" : " not-8";
    text += (t.c_cflag & PARENB) ? "E" : "N";
    text += (t.c_cflag & CSTOPB) ? "2" : "1";
    ok = ok && cs8 && !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB);
    std::string cooked;
    if (t.c_lflag & ICANON) {
        cooked += " ICANON";
    }
    if (t.c_lflag & (ECHO | ECHONL)) {
        cooked += " ECHO";
    }
    if (t.c_lflag & ISIG) {
        cooked += " ISIG";
    }
    if (t.c_oflag & OPOST) {
        cooked += " OPOST";
    }
    if (t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON)) {
        cooked += " input-translation";
    }
    if (t.c_cflag & CRTSCTS) {
        cooked += " CRTSCTS";
    }
    ok = ok && cooked.empty();
    text += cooked.empty() ? " raw" : " not raw:" + cooked;
    if (proper) {
        *proper = ok;
    }
    return text;
}

}  // namespace sim
