#include "terminal/timing.h"
#include "terminal/settings.h"

#include <gtest/gtest.h>

using namespace kel;

namespace {

// A clock whose second moves on after every TICK_READS readings.
constexpr int TICK_READS = 7;
int clock_reads = 0;
int start_second = 0;
int ticking_clock() {
    int second = (start_second + clock_reads / TICK_READS) % 60;
    ++clock_reads;
    return second;
}

struct TimingTest : ::testing::Test {
    void SetUp() override { set_clock_for_test(ticking_clock); }
    void TearDown() override {
        set_clock_for_test(nullptr);
        settings.units_per_second = 0;
    }
};

TEST_F(TimingTest, CalibrationCountsOneUnitPerReadingOfAFullSecond) {
    // Wherever in a second it starts, the count covers exactly one whole
    // second: the first reading of the next second stops it. The same
    // across the wrap from second 59 to 0.
    for (int second : {10, 59}) {
        for (int reads_before : {0, 3, TICK_READS - 1}) {
            start_second = second;
            clock_reads = reads_before;
            settings.units_per_second = 0;
            calibrate_delay();
            EXPECT_EQ(settings.units_per_second, TICK_READS - 1) << "second " << second << ", reads " << reads_before;
        }
    }
}

TEST_F(TimingTest, NegativeCountsWaitNothing) {
    // Each of these would run for ever (or for minutes) if a negative count
    // turned into a huge one.
    spin_wait(-1);
    spin_wait(INT32_MIN);
    settings.units_per_second = -1000000;
    pause_tenth();
    pause_second();
    fixed_wait(-1);
    SUCCEED();
}

}  // namespace
