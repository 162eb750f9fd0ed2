#include "terminal/timing.h"
#include "terminal/settings.h"
#include "terminal/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <climits>
#include <vector>

using namespace kel;

namespace {

// A clock that moves on `step` nanoseconds at every reading, and a sleep
// that only notes its deadline and moves the clock there.
std::int64_t now = 0;
std::int64_t step = 1000;
int readings = 0;
std::vector<std::int64_t> deadlines;

std::int64_t stepping_clock() {
    ++readings;
    return now += step;
}
void noted_sleep(std::int64_t deadline) {
    deadlines.push_back(deadline);
    now = std::max(now, deadline);
}
constexpr WaitClock STEPPING{stepping_clock, noted_sleep};

struct TimingTest : ::testing::Test {
    void SetUp() override { set_clock_for_test(&STEPPING); }
    void TearDown() override {
        set_clock_for_test(nullptr);
        settings.units_per_second = 0;
        deadlines.clear();
    }
    // A long wait sleeps in pieces, so that a stop is seen within one.
    static void expect_pieces_of_a_stop_check() {
        for (std::size_t i = 1; i < deadlines.size(); ++i)
            EXPECT_LE(deadlines[i] - deadlines[i - 1], 50000000 + step) << "piece " << i;
    }
    // Starts the clock afresh; the unit is measured again.
    void start_clock(std::int64_t at, std::int64_t nanoseconds_per_reading) {
        now = at;
        step = nanoseconds_per_reading;
        readings = 0;
        deadlines.clear();
        set_clock_for_test(&STEPPING);
    }
};

TEST_F(TimingTest, CalibrationCountsTheUnitsOfASecondAndSleepsTheRestOfIt) {
    // Each unit is followed by one reading, so a unit lasts one step of the
    // clock, wherever the clock starts.
    const struct {
        std::int64_t start, step;
        std::int32_t units;
    } cases[] = {{0, 1000, 1000000}, {5000000123, 1000, 1000000}, {0, 3000, 333333}};
    for (const auto& c : cases) {
        start_clock(c.start, c.step);
        settings.units_per_second = 0;
        calibrate_delay();
        EXPECT_EQ(settings.units_per_second, c.units) << "step " << c.step;
        ASSERT_FALSE(deadlines.empty());
        const std::int64_t first_reading = c.start + c.step;
        EXPECT_EQ(deadlines.back(), first_reading + 1000000000) << "the banner stands one second";
        expect_pieces_of_a_stop_check();
        EXPECT_EQ(unit_picoseconds(), c.step * 1000) << "measured once";
    }
    // The measuring itself stays within 50 ms of the clock.
    start_clock(0, 1000);
    calibrate_delay();
    ASSERT_FALSE(deadlines.empty());
    EXPECT_LE(deadlines.front(), 50000000 + 50000000) << "the first piece of sleep starts within 50 ms";
}

TEST_F(TimingTest, PausesSleepTheirUnitsFromWhereTheyBegin) {
    start_clock(0, 1000);             // a unit of 1 us
    settings.units_per_second = 100;  // "/L100": no calibration
    // The first pause measures the unit; the measuring is part of it, and
    // here it took longer than the pause's 100 us.
    pause_second();
    EXPECT_TRUE(deadlines.empty());
    const int readings_before = readings;
    const std::int64_t before = now;
    pause_tenth();
    EXPECT_LE(readings, readings_before + 3) << "the unit is not measured again";
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(deadlines.back(), before + 1000 + 10 * 1000);

    deadlines.clear();
    settings.units_per_second = 9;  // "/L9": a tenth is no unit at all
    pause_tenth();
    EXPECT_TRUE(deadlines.empty());
}

TEST_F(TimingTest, CountsAtTheEndsOfTheirRangeNeitherWrapNorWaitForEver) {
    start_clock(0, 1000);
    spin_wait(-1);
    spin_wait(INT32_MIN);
    settings.units_per_second = -1000000;
    pause_tenth();
    pause_second();
    EXPECT_TRUE(deadlines.empty());
    // The most a count can be, with a unit of a microsecond: 2147 s of
    // the clock, slept in pieces.
    start_clock(1000, 1000);
    settings.units_per_second = INT32_MAX;
    pause_second();
    EXPECT_EQ(deadlines.back(), 2000 + std::int64_t{INT32_MAX} * 1000);
    expect_pieces_of_a_stop_check();
}

// A stop signal that comes during a long pause, or during the second of
// the calibration, ends the program at once: the default stop handler dies
// of the signal, where a wait that slept through it would go on to its end.
void signalled_sleep(std::int64_t deadline) {
    if (deadlines.empty()) raise(SIGTERM);
    noted_sleep(deadline);
}
constexpr WaitClock SIGNALLED{stepping_clock, signalled_sleep};

void wait_through_a_stop(bool calibrating) {
    stop_signals_start();
    set_stop_handler(nullptr);
    now = 0;
    step = 1000;
    set_clock_for_test(&SIGNALLED);
    settings.units_per_second = calibrating ? 0 : 1000000000;
    if (calibrating) calibrate_delay();
    else pause_second();
    std::exit(3);
}

TEST(TimingDeathTest, AStopEndsALongWaitAtOnce) {
    EXPECT_EXIT(wait_through_a_stop(false), ::testing::KilledBySignal(SIGTERM), "") << "a pause";
    EXPECT_EXIT(wait_through_a_stop(true), ::testing::KilledBySignal(SIGTERM), "") << "the calibration";
}

int alarms = 0;
void count_alarm(int) { ++alarms; }

TEST(Sleep, SignalsDoNotEndTheSleepEarly) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = count_alarm;  // no SA_RESTART: the sleep sees EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    itimerval every_millisecond{{0, 1000}, {0, 1000}};
    itimerval off{};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);
    alarms = 0;
    const std::int64_t deadline = monotonic_nanoseconds() + 20000000;
    sleep_until(deadline);
    const std::int64_t woke = monotonic_nanoseconds();
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(woke, deadline);
    EXPECT_GT(alarms, 0);
}

}  // namespace
