#pragma once
// The interface kit: it answers its own control frames (USB) and gates the
// attention rounds while it is not ready yet. A reset makes every unit
// announce itself, which the bus does.
#include <functional>
#include <vector>

#include "sim/unit.h"

namespace sim {

class CKit {
public:
    // onReset: every unit announces itself (called within the reset's answers).
    CKit(CUnitHost& host, std::function<void(std::vector<Outgoing>&)> onReset)
        : m_host(host), m_onReset(std::move(onReset)) {}

    // A kit control frame [00][60][...].
    void OnControl(const Bytes& bytes, std::vector<Outgoing>& out);
    // Attention at 0x0A: true when the kit lets the round go ahead.
    bool AttentionReady() const { return m_host.State().kit.busyAttention <= 0; }
    // Attention at 0xCF, which only a kit that is not ready answers.
    void BusyAttention(std::vector<Outgoing>& out);

private:
    CUnitHost& m_host;
    std::function<void(std::vector<Outgoing>&)> m_onReset;
};

}  // namespace sim
