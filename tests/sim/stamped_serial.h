#pragma once
// The program's serial line with the time of each frame the program hands it,
// on the program's clock. The simulator stamps a frame only when its reading
// thread gets to it, which a loaded machine delays: gaps the program keeps
// between its sends are measured here.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "link/comm_driver.h"
#include "link/link_transport.h"
#include "link/serial_port.h"
#include "platform/core/clock.h"

namespace simtest {

class StampedSerial : public CLinkTransport {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Sent {
        std::mutex lock;
        std::vector<std::pair<std::uint64_t, Bytes>> frames;
        // The times of the frames that begin with prefix, from the
        // `from`th of them on.
        std::vector<std::uint64_t> Times(const Bytes& prefix, std::size_t from = 0) {
            std::lock_guard<std::mutex> guard(lock);
            std::vector<std::uint64_t> out;
            for (const auto& [at, frame] : frames) {
                if (frame.size() >= prefix.size() &&
                    std::equal(prefix.begin(), prefix.end(), frame.begin())) {
                    out.push_back(at);
                }
            }
            out.erase(out.begin(), out.begin() + static_cast<long>(std::min(from, out.size())));
            return out;
        }
    };
    StampedSerial(std::unique_ptr<CSerialPort> line, Sent* sent)
        : m_line(std::move(line)), m_sent(sent) {
        m_line->SetReceiveNotify([this] { NotifyReceived(); });
    }
    int Send(const BYTE* frame, int length) override {
        {
            std::lock_guard<std::mutex> guard(m_sent->lock);
            m_sent->frames.emplace_back(clk::Now(), Bytes(frame, frame + length));
        }
        return m_line->Send(frame, length);
    }
    int WriteError() const override { return m_line->WriteError(); }
    int Receive(BYTE* buffer) override { return m_line->Receive(buffer); }
    int Close() override { return m_line->Close(); }
    void ResetLink() override { m_line->ResetLink(); }
    bool IsLineLost() const override { return m_line->IsLineLost(); }

private:
    std::unique_ptr<CSerialPort> m_line;
    Sent* m_sent;
};

// Puts the stamped line under the serial ports the program opens while it
// lives; made before the program starts.
struct StampedLink {
    StampedLink() {
        CommDriver::SetTransportFactory([this](int port, int* result) {
            auto line = std::make_unique<CSerialPort>();
            *result = line->Open(port);
            return *result == 0 ? std::make_unique<StampedSerial>(std::move(line), &sent)
                                : std::unique_ptr<StampedSerial>();
        });
    }
    ~StampedLink() { CommDriver::SetTransportFactory({}); }
    StampedLink(const StampedLink&) = delete;
    StampedLink& operator=(const StampedLink&) = delete;

    StampedSerial::Sent sent;
};

}  // namespace simtest
