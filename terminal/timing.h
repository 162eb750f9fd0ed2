// Delay calibration and the calibrated pauses. A wait unit is as long as
// the busy loop of UNIT_COUNT x SPIN_STEPS_PER_COUNT steps takes on this
// machine, measured once, the first time it is needed; the pauses then
// sleep on the monotonic clock for their number of units. Every wait here
// hands a stop signal that comes during it to the stop handler within
// 50 ms of the clock, however long the wait.
#pragma once

#include <cstdint>

namespace kel {

constexpr int SPIN_STEPS_PER_COUNT = 500;
constexpr int UNIT_COUNT = 5;

void spin_wait(std::int32_t n);  // n x 500 loop steps; n <= 0 waits nothing
void spin_unit();                // spin_wait(UNIT_COUNT)

// Measures how many wait units fit into a second (within 50 ms) into
// settings.units_per_second, then
// sleeps for the rest of that second: start-up shows its banner for a
// second, as it does when "/L" gives the count.
void calibrate_delay();
void pause_tenth();   // settings.units_per_second / 10 units
void pause_second();  // settings.units_per_second units

// The length of a wait unit in picoseconds, measured on first use.
std::int64_t unit_picoseconds();

// The monotonic clock in nanoseconds, and a sleep until a time of it that
// resumes after a signal.
std::int64_t monotonic_nanoseconds();
void sleep_until(std::int64_t deadline);

// The time of the clock the waits go by (the monotonic clock, or the
// test's), in nanoseconds.
std::int64_t wait_clock_now();

// Tests replace the clock and the sleep together; set_clock_for_test
// (nullptr) restores the real ones. Either way the unit is measured anew.
struct WaitClock {
    std::int64_t (*now)();
    void (*sleep_until)(std::int64_t deadline);
};
void set_clock_for_test(const WaitClock* clock);

}  // namespace kel
