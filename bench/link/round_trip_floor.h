#pragma once
// The floor under a request/reply round trip: what the kernel allows with
// none of the program's code. A child process answers every request at once
// over a raw pseudo-terminal (serial) or a packet socket pair (USB); one
// thread sleeps the pause the kit prescribes, writes the request and polls
// for the reply. Whatever the program's round trip takes above this is its
// own hand-off.
#include <sys/types.h>

#include <cstddef>
#include <string>

class RoundTripFloor {
public:
    // usb: a socket pair and 64-byte packets; else a pty in raw mode.
    // replyBytes: what the peer answers to each request.
    RoundTripFloor(bool usb, std::size_t replyBytes);
    ~RoundTripFloor();
    RoundTripFloor(const RoundTripFloor&) = delete;
    RoundTripFloor& operator=(const RoundTripFloor&) = delete;

    bool Ready() const { return m_peer > 0; }
    // Sleeps pauseMs, writes requestBytes, and returns once the whole reply
    // is read; false when the line failed.
    bool RoundTrip(int pauseMs, std::size_t requestBytes);

private:
    bool m_usb;
    std::size_t m_replyBytes;
    int m_near = -1;  // the program's end
    pid_t m_peer = -1;
};

// The same pause, write and read against the simulated units, still with
// none of the program's code: what the simulator's own answer adds to the
// floor. device is the simulator's serial line (a pty) or its USB socket.
class SimPeerFloor {
public:
    SimPeerFloor(bool usb, const std::string& device);
    ~SimPeerFloor();
    SimPeerFloor(const SimPeerFloor&) = delete;
    SimPeerFloor& operator=(const SimPeerFloor&) = delete;

    bool Ready() const { return m_fd >= 0; }
    // Sleeps pauseMs, writes the frame and returns once a whole frame from
    // replyAddress is read (anything else the units send is passed over);
    // false when the line failed or nothing came within two seconds.
    bool RoundTrip(int pauseMs, const unsigned char* frame, std::size_t length,
                   unsigned char replyAddress);

private:
    bool m_usb;
    int m_fd = -1;
};
