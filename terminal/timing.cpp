#include "terminal/timing.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

#include "terminal/console_output.h"
#include "terminal/settings.h"
#include "terminal/stop_signals.h"

namespace kel {

namespace {

constexpr WaitClock REAL_CLOCK{monotonic_nanoseconds, sleep_until};
const WaitClock* wait_clock = &REAL_CLOCK;

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1000000000;

// The unit is measured in a few windows of the clock, each unit followed
// by one reading of it; the fastest window counts, since a window can
// only be slowed down (by the processor going to another program), never
// sped up. All of them fit into 50 ms on any machine whose unit is
// shorter than a window.
constexpr int MEASURE_WINDOWS = 5;
constexpr std::int64_t WINDOW_NANOSECONDS = 4000000;

std::int64_t measured_unit = 0;  // picoseconds; 0 until measured

// A stop signal that comes during a wait is acted on within this much of
// the clock: the wait sleeps in pieces no longer than it.
constexpr std::int64_t STOP_CHECK_NANOSECONDS = 50000000;

// Sleeps until `deadline`, handing a stop signal that comes meanwhile to
// the stop handler (which ends the program).
void sleep_answering_stops(std::int64_t deadline) {
    for (;;) {
        if (stop_signal_pending()) handle_pending_stop();
        const std::int64_t now = wait_clock->now();
        if (now >= deadline) return;
        wait_clock->sleep_until(deadline - now > STOP_CHECK_NANOSECONDS ? now + STOP_CHECK_NANOSECONDS : deadline);
    }
}

std::int64_t measure_unit() {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (int window = 0; window < MEASURE_WINDOWS; ++window) {
        const std::int64_t start = wait_clock->now();
        std::int64_t units = 0;
        std::int64_t elapsed = 0;
        do {
            spin_unit();
            ++units;
            elapsed = wait_clock->now() - start;
        } while (elapsed < WINDOW_NANOSECONDS);
        best = std::min(best, elapsed * 1000 / units);
    }
    return std::max<std::int64_t>(best, 1);
}

// Sleeps until `fifths` fifths of a wait unit after now (a fifth being
// one count of spin_wait). A first measurement is part of the first pause.
void wait_fifths(std::int64_t fifths) {
    if (fifths <= 0) return;
    const std::int64_t start = wait_clock->now();
    const std::int64_t unit = unit_picoseconds();
    // Saturates rather than wraps: "/L" may give up to 2^31 units.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / unit;
    const std::int64_t length =
        fifths > most ? std::numeric_limits<std::int64_t>::max() / 1000 : fifths * unit / UNIT_COUNT / 1000;
    sleep_answering_stops(start > std::numeric_limits<std::int64_t>::max() - length
                              ? std::numeric_limits<std::int64_t>::max()
                              : start + length);
}

}  // namespace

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

std::int64_t unit_picoseconds() {
    if (measured_unit == 0) measured_unit = measure_unit();
    return measured_unit;
}

void calibrate_delay() {
    console_flush();
    const std::int64_t start = wait_clock->now();
    measured_unit = measure_unit();
    const std::int64_t per_second = NANOSECONDS_PER_SECOND * 1000 / measured_unit;
    settings.units_per_second =
        static_cast<std::int32_t>(std::min<std::int64_t>(per_second, std::numeric_limits<std::int32_t>::max()));
    sleep_answering_stops(start + NANOSECONDS_PER_SECOND);
}

// What was drawn before a pause is on the screen during it.
void pause_tenth() {
    console_flush();
    wait_fifths(static_cast<std::int64_t>(settings.units_per_second / 10) * UNIT_COUNT);
}

void pause_second() {
    console_flush();
    wait_fifths(static_cast<std::int64_t>(settings.units_per_second) * UNIT_COUNT);
}

std::int64_t monotonic_nanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}

void sleep_until(std::int64_t deadline) {
    if (deadline <= 0) return;
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / NANOSECONDS_PER_SECOND);
    until.tv_nsec = static_cast<long>(deadline % NANOSECONDS_PER_SECOND);
    // With an absolute deadline a signal costs nothing: the sleep goes on
    // to the same end.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

std::int64_t wait_clock_now() { return wait_clock->now(); }

void set_clock_for_test(const WaitClock* clock) {
    wait_clock = clock != nullptr ? clock : &REAL_CLOCK;
    measured_unit = 0;
}

}  // namespace kel
