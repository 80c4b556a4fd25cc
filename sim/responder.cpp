/*
 * Runs a thread that waits for the program's frames in the simulator's log, hands each to the
 * current script and sends the returned payloads as reports. Run moves its position past each
 * record it finds, so none is answered twice. The script and its starting position change together
 * under m_lock, and the destructor sets m_stop before joining.
 */
#include "sim/responder.h"

namespace sim {

CResponder::CResponder(CSimulator& simulator) : m_sim(simulator) {
    // Frames from here on, even those written before the thread runs.
    const std::size_t from = m_sim.Log().Size();
    m_scriptFrom = from;
    m_thread = std::thread([this, from] { Run(from); });
}

CResponder::~CResponder() {
    m_stop = true;
    m_thread.join();
}

void CResponder::SetScript(Script script) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = std::move(script);
    m_scriptFrom = m_sim.Log().Size();
}

void CResponder::Run(std::size_t from) {
    while (!m_stop) {
        const long at = m_sim.Log().WaitFor(FromProgram({}), 20, from);
        if (at < 0) {
            continue;
        }
        from = static_cast<std::size_t>(at) + 1;
        const std::vector<FrameRecord> records = m_sim.Log().Records();
        const FrameRecord& record = records[static_cast<std::size_t>(at)];
        if (record.kind != RecordKind::kFrame) {
            continue;
        }
        Script script;
        {
            // The script is copied so that it runs after the lock is released and a slow one does
            // not hold up SetScript.
            std::lock_guard<std::mutex> guard(m_lock);
            if (static_cast<std::size_t>(at) >= m_scriptFrom) {
                script = m_script;
            }
        }
        if (!script) {
            continue;
        }
        for (const Bytes& payload : script(record.bytes)) {
            if (payload.size() >= 2) {
                m_sim.SendReport(payload[0], payload[1], Bytes(payload.begin() + 2, payload.end()),
                                 m_delayMs);
            }
        }
    }
}

}  // namespace sim
