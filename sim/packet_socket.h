#pragma once
// The kit's end of the USB link: a listening Unix-domain SOCK_SEQPACKET
// socket. The program connects as it would open the kit's pipes; each
// packet is one transfer of at most 64 bytes. One connection at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class CPacketSocket {
public:
    static constexpr std::size_t kTransferSize = 64;

    CPacketSocket() = default;
    ~CPacketSocket();
    CPacketSocket(const CPacketSocket&) = delete;
    CPacketSocket& operator=(const CPacketSocket&) = delete;

    // Listens at path (an empty path makes a fresh one). False on failure.
    bool Listen(const std::string& path);
    void Close();  // stops listening and removes the socket file
    const std::string& Path() const { return m_path; }
    int ListenFd() const { return m_listen; }
    int ClientFd() const { return m_client; }
    bool IsConnected() const { return m_client >= 0; }

    // Takes a waiting connection. 1 accepted, 2 refused (one is connected
    // already), 0 nothing waiting.
    int Accept();
    void DropClient();
    // One packet; false when the program went away (the connection is
    // dropped). `truncated` is set for a packet longer than a transfer.
    bool ReadPacket(std::vector<std::uint8_t>& out, bool& got, std::size_t& fullSize);
    bool Send(const std::vector<std::uint8_t>& bytes);

private:
    int m_listen = -1;
    int m_client = -1;
    std::string m_path;
};

}  // namespace sim
