#pragma once
// The program's end of the simulated link, as plain as it gets: raw bytes on
// the pty slave, raw packets on the socket. Its own small frame reader, so
// that the simulator is checked against the wire and not against itself.
#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

class SerialClient {
public:
    // raw: set the line up as the program must (38400 8N1, raw).
    explicit SerialClient(const std::string& path, bool raw = true);
    ~SerialClient();
    bool Ok() const { return m_fd >= 0; }
    void Close();
    void Write(const Bytes& bytes);
    // Up to n bytes, waiting at most timeoutMs in all; reads counts the read() calls.
    Bytes ReadBytes(std::size_t n, int timeoutMs, int* reads = nullptr);
    // One frame [L][L bytes]; empty when none came in time.
    Bytes ReadFrame(int timeoutMs);
    // Whatever arrives within timeoutMs.
    Bytes Drain(int timeoutMs);
    // True when the simulator closed its side (read gives end or error).
    bool HungUp(int timeoutMs);

private:
    int m_fd = -1;
};

class UsbClient {
public:
    explicit UsbClient(const std::string& path);
    ~UsbClient();
    bool Ok() const { return m_fd >= 0; }
    void Send(const Bytes& packet);
    // One packet; empty when none came in time.
    Bytes Recv(int timeoutMs);
    bool HungUp(int timeoutMs);

private:
    int m_fd = -1;
};

std::string Hex(const Bytes& bytes);

}  // namespace simtest
