#include "terminal/timing.h"
#include "terminal/settings.h"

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
        ASSERT_EQ(deadlines.size(), 1u);
        const std::int64_t first_reading = c.start + c.step;
        EXPECT_EQ(deadlines[0], first_reading + 1000000000) << "the banner stands one second";
        EXPECT_EQ(unit_picoseconds(), c.step * 1000) << "measured once";
    }
    // The measuring itself stays within 50 ms of the clock.
    start_clock(0, 1000);
    const WaitClock only_measuring{stepping_clock, [](std::int64_t) {}};
    set_clock_for_test(&only_measuring);
    calibrate_delay();
    EXPECT_LE(now, 50000000);
}

TEST_F(TimingTest, PausesSleepTheirUnitsFromWhereTheyBegin) {
    start_clock(0, 1000);             // a unit of 1 us
    settings.units_per_second = 100;  // "/L100": no calibration
    // The first pause measures the unit; the measuring is part of it.
    pause_second();
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(deadlines[0], 1000 + 100 * 1000);
    const int readings_before = readings;
    const std::int64_t before = now;
    pause_tenth();
    EXPECT_EQ(readings, readings_before + 1) << "the unit is not measured again";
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
    // The most "/L" can give, with a slow unit: the deadline saturates.
    start_clock(1000, 1000000000);
    settings.units_per_second = INT32_MAX;
    pause_second();
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_GT(deadlines[0], 1000);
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
