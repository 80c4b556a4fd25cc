/*
 * Supplies the time behind the system's waits: a scaled steady clock plus a manual advance,
 * reached through a replaceable global pointer. Waiters ask SliceUntil how long to block, then
 * check the clock again.
 */
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace clk {

// Zero or a negative scale becomes 1.0, since RealDuration divides by it.
ScaledClock::ScaledClock(double scale)
    : m_scale(scale > 0 ? scale : 1.0), m_start(std::chrono::steady_clock::now()) {}

std::uint64_t ScaledClock::Now() {
    auto real = std::chrono::steady_clock::now() - m_start;
    double ms = std::chrono::duration<double, std::milli>(real).count() * m_scale;
    return static_cast<std::uint64_t>(ms) + __atomic_load_n(&m_advanced, __ATOMIC_RELAXED);
}

void ScaledClock::Sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(RealDuration(ms));
}

std::chrono::nanoseconds ScaledClock::RealDuration(std::uint64_t ms) {
    // The inverse of Now()'s scaling: 500 ms at scale 100 block for 5 ms.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(double(ms) * 1e6 / m_scale));
}

void ScaledClock::Advance(std::uint64_t ms) {
    __atomic_fetch_add(&m_advanced, ms, __ATOMIC_RELAXED);
}

namespace {
ScaledClock& RealClock() {
    static ScaledClock clock(1.0);
    return clock;
}
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& Get() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : RealClock();
}

void Set(Clock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

std::chrono::nanoseconds SliceUntil(std::uint64_t deadline) {
    Clock& c = Get();
    std::uint64_t now = c.Now();
    if (now >= deadline) {
        return std::chrono::nanoseconds::zero();
    }
    // At least a microsecond, so that a fast clock never spins on zero waits.
    auto real = std::max(c.RealDuration(deadline - now), std::chrono::nanoseconds(1000));
    // A deadline 1000 ms away at scale 1 gives 20 ms, so callers must loop until zero comes back.
    return std::min<std::chrono::nanoseconds>(real, kWaitSlice);
}

}  // namespace clk
