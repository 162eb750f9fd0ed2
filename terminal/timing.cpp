// Stub: does nothing until this module is built.
#include "terminal/timing.h"

std::int32_t units_per_second = 0;
void spin_wait(std::int32_t) {}
void spin_unit() {}
void calibrate_delay() {}
void pause_tenth() {}
void pause_second() {}
void fixed_wait(int) {}
int clock_seconds() { return 0; }
void set_clock_for_test(ClockSeconds) {}
