#include "terminal/timing.h"

#include <ctime>

#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/settings.h"

namespace kel {

namespace {
ClockSeconds test_clock = nullptr;
}

void spin_wait(std::int32_t n) {
    if (n <= 0) return;
    const std::int64_t steps = static_cast<std::int64_t>(n) * SPIN_STEPS_PER_COUNT;
    for (std::int64_t i = 0; i < steps; ++i) {
        // The barrier makes every step a real pass of the loop: the
        // optimiser can neither drop the loop nor fold its count.
        __asm__ __volatile__("" : "+r"(i));
    }
}

// Every pause is made of units, so a stop signal is acted on within one.
void spin_unit() {
    if (stop_signal_pending()) handle_pending_stop();
    spin_wait(UNIT_COUNT);
}

void calibrate_delay() {
    console_flush();
    settings.units_per_second = 0;
    const int first = clock_seconds();
    int second = clock_seconds();
    while (second == first) second = clock_seconds();
    // Counted from the start of a clock second; each unit includes one
    // clock reading.
    while (clock_seconds() == second) {
        spin_unit();
        ++settings.units_per_second;
    }
}

namespace {
void spin_units(std::int32_t units) {
    for (std::int32_t i = 0; i < units; ++i) spin_unit();
}
}  // namespace

// What was drawn before a pause is on the screen during it.
void pause_tenth() {
    console_flush();
    spin_units(settings.units_per_second / 10);
}

void pause_second() {
    console_flush();
    spin_units(settings.units_per_second);
}

void fixed_wait(int counts) {
    switch (counts) {
        case 1: case 2: case 3: case 7: case 10: case 20: case 30: case 50:
        case 70: case 100: case 200: case 300: case 500: case 700: case 1000:
            spin_wait(counts);
            break;
        default:
            break;
    }
}

int clock_seconds() {
    if (test_clock) return test_clock();
    // Seconds of the minute are the same in every time zone.
    return static_cast<int>(std::time(nullptr) % 60);
}

void set_clock_for_test(ClockSeconds clock) { test_clock = clock; }

}  // namespace kel
