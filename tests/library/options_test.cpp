#include "library/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "puzzle/board_view.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/timing.h"
#include "tests/support/screen_capture.h"
#include "terminal/settings.h"

using namespace kel;

namespace {

struct Switches {
    bool colour_backgrounds;
    std::int32_t units_per_second;
    bool block_redraw;
    bool operator==(const Switches&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Switches& s) {
    return out << "{colour " << s.colour_backgrounds << ", units " << s.units_per_second << ", block "
               << s.block_redraw << "}";
}

}  // namespace

TEST(Options, CommandLineTable) {
    struct Case {
        std::string tail;
        Switches expected;
    };
    const Case cases[] = {
        {"", {true, 0, false}},
        {"/L350", {true, 350, false}},
        {" /l350", {true, 350, false}},
        {"/L 350", {true, 0, false}},
        {"/L0", {true, 0, false}},
        {"/L", {true, 0, false}},
        {"/Lx", {true, 0, false}},
        {"/L-5", {true, -5, false}},
        {"/L" + std::string("１２"_sj), {true, 12, false}},
        {"/Fast", {false, 0, false}},
        {"/Off", {true, 0, true}},
        {"/f /o", {false, 0, true}},
        {"/F,/O", {false, 0, true}},
        {"/O /F", {false, 0, true}},
        {std::string("/F　/O"_sj), {false, 0, true}},
        {"/L100 /L200 /Lx", {true, 200, false}},
        {"/X -F F /", {true, 0, false}},
        // Two characters make the switch, a double-byte one counting as one:
        // "／F" is not "/F".
        {std::string("／F /L"_sj), {true, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        reset_library_state();
        settings.colour_backgrounds = false;  // the command line makes it true first
        settings.settle_wait = false;
        library.problem_count = 5;
        parse_command_line(c.tail);
        EXPECT_EQ((Switches{settings.colour_backgrounds, settings.units_per_second, settings.block_redraw}), c.expected);
        EXPECT_EQ(settings.settle_wait, settings.colour_backgrounds) << "\"/F\" also ends the settle wait";
        EXPECT_EQ(library.problem_count, 0);
    }
}

TEST(Options, CommandTailJoinsTheArgumentsUpTo127Bytes) {
    std::vector<std::string> words = {"kel", "/L350", "/F"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    EXPECT_EQ(command_tail(static_cast<int>(argv.size()), argv.data()), "/L350 /F");
    EXPECT_EQ(command_tail(1, argv.data()), "");

    std::string long_word(100, 'a');
    words = {"kel", long_word, long_word};
    argv.clear();
    for (auto& w : words) argv.push_back(w.data());
    EXPECT_EQ(command_tail(3, argv.data()), long_word + " " + std::string(26, 'a'));
}
