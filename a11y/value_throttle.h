#pragma once

#include <chrono>

// When the values that the motor sets may be told: at once when the last
// value was told an interval ago or more, otherwise once at the end of the
// interval, for all the changes meanwhile. Any value told counts.
class ValueThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ValueThrottle(Clock::duration interval) : interval_(interval) {}

    // Seconds until a change may be told: 0 for now; negative when one is
    // already due for later, which will tell this change too.
    [[nodiscard]] double wait(Clock::time_point now) const;
    void told(Clock::time_point now);
    void scheduled() { pending_ = true; }
    [[nodiscard]] bool pending() const { return pending_; }

  private:
    Clock::duration interval_;
    Clock::time_point last_told_;
    bool told_before_ = false;
    bool pending_ = false;
};
