#pragma once
// A test's wait for what it then asserts, bounded in real time. The rigs run
// the system's clock ten to a thousand times fast, so a bound counted on that
// clock is a second or less of real time, which a loaded machine overruns.
// The clock keeps its pace meanwhile: the system's own waits and timers run
// as fast as before, and the wait ends as soon as its condition holds.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "sim/frame_log.h"

namespace realwait {

// Pumps messages until done() holds; true when it did. Gives up only once
// clockMs of the system's clock and realMs of real time have both passed.
inline bool PumpUntil(const std::function<bool()>& done, int clockMs, int realMs) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point realEnd = Steady::now() + std::chrono::milliseconds(realMs);
    const std::uint64_t clockEnd = clk::Now() + static_cast<std::uint64_t>(std::max(clockMs, 0));
    bool held = false;
    const auto ended = [&] {
        held = done();
        return held || (Steady::now() >= realEnd && clk::Now() >= clockEnd);
    };
    // The pump's own bound, on the clock, lies far out; it looks at the
    // condition again at least every slice of real time until then.
    while (!msg::GetPump().WaitWhilePumping(ended, INT_MAX)) {
    }
    return held;
}

// The same with one bound, ms both of the clock and of real time.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
    return PumpUntil(done, ms, ms);
}

// The first frame of the simulator's log at or after `from` that matches,
// bounded as PumpUntil is; its index, -1 when none came. It blocks without
// pumping, as the log's own wait does, whose bound is on the clock alone.
inline long WaitLogged(const sim::CFrameLog& log, const sim::FrameMatch& match, int ms,
                       std::size_t from = 0) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point realEnd = Steady::now() + std::chrono::milliseconds(ms);
    const std::uint64_t clockEnd = clk::Now() + static_cast<std::uint64_t>(std::max(ms, 0));
    for (;;) {
        const long at = log.WaitFor(match, static_cast<std::uint32_t>(std::max(ms, 1)), from);
        if (at >= 0 || (Steady::now() >= realEnd && clk::Now() >= clockEnd)) {
            return at;
        }
    }
}

// Waits, as WaitLogged does, until `count` frames at or after `from` match;
// true when they all came. A count of zero is there at once.
inline bool WaitLoggedCount(const sim::CFrameLog& log, const sim::FrameMatch& match,
                            std::size_t count, int ms, std::size_t from = 0) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point realEnd = Steady::now() + std::chrono::milliseconds(ms);
    for (std::size_t seen = 0; seen < count; ++seen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(realEnd - Steady::now());
        const long at =
            WaitLogged(log, match, static_cast<int>(std::max<long long>(left.count(), 1)), from);
        if (at < 0) {
            return false;
        }
        from = static_cast<std::size_t>(at) + 1;
    }
    return true;
}

}  // namespace realwait
