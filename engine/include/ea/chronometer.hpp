#ifndef EA_CHRONOMETER_HPP
#define EA_CHRONOMETER_HPP

#include <chrono>

namespace EA {

// Wall-clock stopwatch on the system clock, in nanoseconds.
class Chronometer {
protected:
    using Timetype = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;
    Timetype time_start{};
    Timetype time_stop{};
    bool initialized = false;

public:
    Chronometer() = default;

    void tic() {
        initialized = true;
        time_start = now();
    }

    // Keeps running: a later toc measures again from the same start.
    double toc() {
        // A stopwatch that was never started has measured nothing.
        if (!initialized) return 0.0;
        time_stop = now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(time_stop - time_start);
        return static_cast<double>(elapsed.count()) / 1000000000.0;
    }

private:
    static Timetype now() {
        return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    }
};

}  // namespace EA

#endif
