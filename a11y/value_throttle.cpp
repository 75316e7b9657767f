/*
 * Works out how long a changed value must wait before it is told.
 */
#include "value_throttle.h"

#include <chrono>

double ValueThrottle::wait(Clock::time_point now) const {
    if (pending_) {
        return -1;
    }
    if (!told_before_ || now - last_told_ >= interval_) {
        return 0;
    }
    // Told 30 ms ago with a 100 ms interval, this gives 0.07.
    return std::chrono::duration<double>(last_told_ + interval_ - now).count();
}

void ValueThrottle::told(Clock::time_point now) {
    last_told_ = now;
    told_before_ = true;
    pending_ = false;
}
