#pragma once
// Answers the program's frames as a test scripts them: for each link frame
// the program writes, the script gives the payloads ([reply address][code]
// [data]) that the units send back, in order. With the addressed units set
// silent, the script alone answers; any request of the catalogue, with one
// reply, several, a refusal, a late one or none, can be played this way.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/simulator.h"

namespace sim {

class CResponder {
public:
    using Bytes = std::vector<std::uint8_t>;
    // frame: the whole link frame [L][00][60][address][opcode][arguments].
    using Script = std::function<std::vector<Bytes>(const Bytes& frame)>;

    explicit CResponder(CSimulator& simulator);
    ~CResponder();
    CResponder(const CResponder&) = delete;
    CResponder& operator=(const CResponder&) = delete;

    // Answers the frames written from now on; frames written before (which
    // the thread may not have looked at yet) belong to the old script.
    // nullptr answers nothing.
    void SetScript(Script script);
    // Every answer this much later (the system's milliseconds).
    void SetDelay(std::uint32_t ms) { m_delayMs = ms; }

private:
    void Run(std::size_t from);

    CSimulator& m_sim;
    std::mutex m_lock;
    Script m_script;
    std::size_t m_scriptFrom = 0;
    std::atomic<std::uint32_t> m_delayMs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace sim
