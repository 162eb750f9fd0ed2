// Delay calibration and the calibrated busy-wait pauses.
#pragma once

#include <cstdint>

namespace kel {

constexpr int SPIN_STEPS_PER_COUNT = 500;
constexpr int UNIT_COUNT = 5;

void spin_wait(std::int32_t n);  // n x 500 loop steps; n <= 0 waits nothing
void spin_unit();                // spin_wait(UNIT_COUNT)
void calibrate_delay();          // measures settings.units_per_second against the clock
void pause_tenth();              // units_per_second / 10 units
void pause_second();             // units_per_second units

// The fixed waits of the timing set (spin_wait of 1, 2, 3, 7, 10, 20, 30,
// 50, 70, 100, 200, 300, 500, 700 and 1000 counts); no screen uses them.
void fixed_wait(int counts);

// The clock: seconds of the time of day (0..59). Tests replace it.
using ClockSeconds = int (*)();
int clock_seconds();
void set_clock_for_test(ClockSeconds clock);  // nullptr restores the real clock

}  // namespace kel
