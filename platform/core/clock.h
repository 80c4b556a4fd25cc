#pragma once
// One clock for every duration of the system, so that tests can run the
// system's long waits fast (scale) or step time by hand (advance).
#include <chrono>
#include <cstdint>

namespace clk {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock started, in the system's time.
    virtual std::uint64_t Now() = 0;
    // A blocking sleep of ms in the system's time.
    virtual void Sleep(std::uint32_t ms) = 0;
    // How long to block in real time for ms of the system's time.
    virtual std::chrono::nanoseconds RealDuration(std::uint64_t ms) = 0;
};

// Real time multiplied by a factor (1 = real time, 100 = a hundred times
// faster), plus whatever a test has advanced it by.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double scale = 1.0);
    std::uint64_t Now() override;
    void Sleep(std::uint32_t ms) override;
    std::chrono::nanoseconds RealDuration(std::uint64_t ms) override;
    // Moves the system's time forward at once; waits with deadlines notice it
    // at their next check.
    void Advance(std::uint64_t ms);

private:
    double m_scale;
    std::chrono::steady_clock::time_point m_start;
    std::uint64_t m_advanced = 0;
};

// The clock in use; a real-time ScaledClock unless a test installed another.
Clock& Get();
// Installs a clock (nullptr restores the real-time one). Not owned.
void Set(Clock* clock);

inline std::uint64_t Now() {
    return Get().Now();
}
inline std::uint32_t GetTickCount() {
    return static_cast<std::uint32_t>(Get().Now());
}
inline void Sleep(std::uint32_t ms) {
    Get().Sleep(ms);
}

// Longest real time a deadline wait blocks before looking at the clock again,
// so that Advance() and scale changes are noticed.
constexpr std::chrono::milliseconds kWaitSlice{20};

// Real time to block before looking at the clock again while waiting for
// deadline (the clock's time): at most kWaitSlice, zero once it has passed.
std::chrono::nanoseconds SliceUntil(std::uint64_t deadline);

}  // namespace clk
