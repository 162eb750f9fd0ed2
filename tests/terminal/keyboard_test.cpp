/*
 * Drives the keyboard functions from their three sources: a pushed-back key, typed-ahead CP932
 * text and scripted console bytes. read_key and poll_key leave the key in last_key, and
 * normalise_key then rewrites it in place, so the tests call them in that order. The read_line
 * tests check the returned text from one table and, from another, the field and cursor that a
 * terminal model shows after the captured output. Keyboard state is shared by all of this, so a
 * source has to be filled before the call that reads it.
 */
#include "terminal/keyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "terminal/console_input.h"
#include "terminal/fatal.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/texts.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// SetUp runs once per test, not once per table row, which is why the read_line loops below also
// call reset_keyboard for each case.
struct KeyboardTest : ::testing::Test {
    void SetUp() override { reset_terminal_state(); }
};

struct NormaliseCase {
    const char* terminal_bytes;
    KeyCode normalised;
    KeyCode next;  // the key after it, 0 when none is left
};

// Esc and certain keys fold into one digit, as "\x1bS" into '1', and F3 and F5 give their own
// digits. Other extended keys without a code of their own, and full-width characters, become '0'.
// When the key after Esc has no meaning the result is KEY_ESC and that key is lost: "\x1bxy"
// leaves just 'y'.
const NormaliseCase NORMALISE_CASES[] = {
    {"\x1b", KEY_ESC, 0},
    {"\x1bS", '1', 0},
    {"\x1bW", '5', 0},
    {"\x1b;", '1', 0},
    {"\x1b?", '5', 0},
    {"\x1bxy", KEY_ESC, 'y'},    // the x is used up
    {"\x1b\x1b[A", KEY_ESC, 0},  // an extended key after Esc is used up too
    {"\x1b[A", KEY_UP, 0},
    {"\x1b[B", KEY_DOWN, 0},
    {"\x1b[D", KEY_LEFT, 0},
    {"\x1b[C", KEY_RIGHT, 0},
    {"\x1bOR", '3', 0},     // F3
    {"\x1b[15~", '5', 0},   // F5
    {"\x1b[1;2P", '0', 0},  // Shift-F1 and st's Delete: special keys
    {"\x1b[P", '0', 0},
    {"\x1b[H", '0', 0},  // Home: any other extended key
    {"\x1b[6~", '0', 0},
    {"\x1b[17~", '0', 0},  // F6 to F12, Shift-Tab: special keys too
    {"\x1b[24~", '0', 0},
    {"\x1b[Z", '0', 0},
    {"\x1bOu", '5', 0},  // the keypad in application mode
    {"\x1bOM", KEY_ENTER, 0},
    {"\x1b[27u", KEY_ESC, 0},  // extended keyboard modes
    {"\x1b[27;1;13~", KEY_ENTER, 0},
    {"あ", '0', 0},  // a full-width character
    {"\x7f", KEY_BS, 0},
    {"\x0b", KEY_CTRL_K, 0},
    {"\x03", 3, 0},
    {"\r", KEY_ENTER, 0},
    {"n", 'n', 0},
};

TEST_F(KeyboardTest, NormaliseKeyGivesTheUnifiedCodes) {
    for (const NormaliseCase& c : NORMALISE_CASES) {
        script_console_input(c.terminal_bytes);
        read_key();
        // For an Esc, read_key delivers the Esc alone; normalise_key itself takes the key that
        // follows, if there is one.
        normalise_key();
        EXPECT_EQ(last_key, c.normalised) << c.terminal_bytes;
        // poll_key also sets last_key, to 0 when nothing is left, so the next check works for both
        // outcomes. It uses up the remaining key as well, and the next case starts with none.
        EXPECT_EQ(poll_key(), c.next != 0) << c.terminal_bytes;
        EXPECT_EQ(last_key, c.next) << c.terminal_bytes;
    }
}

// The sources are filled in the reverse of the order in which they are read, so the result shows
// their priority and not the order of the calls.
TEST_F(KeyboardTest, PushBackComesBeforeTypedAheadTextBeforeTheConsole) {
    script_console_input("c");
    queue_keys("aあb"_sj);
    push_back_key('z');
    EXPECT_EQ(read_key(), 'z');
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0x82A0);  // one key for a double-byte character
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(read_key(), 'c');
    EXPECT_FALSE(poll_key());
    EXPECT_EQ(last_key, 0);
}

TEST_F(KeyboardTest, QueueLongerThanItsCapacityKeepsTheOldQueue) {
    queue_keys("ab");
    // One byte too many: the text is refused whole instead of being cut, and the 'a' read next
    // still comes from the old queue.
    queue_keys(std::string(TYPE_AHEAD_CAPACITY + 1, 'x'));
    EXPECT_EQ(read_key(), 'a');
    // Exactly the capacity is accepted and replaces the 'b' still waiting. Had the 'b' stayed in
    // front, the count below would be one higher.
    queue_keys(std::string(TYPE_AHEAD_CAPACITY, 'y'));
    int taken = 0;
    while (poll_key()) ++taken;
    EXPECT_EQ(taken, static_cast<int>(TYPE_AHEAD_CAPACITY));
}

TEST_F(KeyboardTest, DrainKeysEmptiesEverySource) {
    for (bool backgrounds : {false, true}) {
        settings.settle_wait = backgrounds;
        // The arrow is several bytes but one key; a drain that stopped in the middle of it would
        // leave a key for poll_key to find.
        script_console_input("abc\x1b[A");
        queue_keys("xyz");
        push_back_key('q');
        drain_keys();
        EXPECT_FALSE(poll_key()) << backgrounds;
    }
}

struct LineCase {
    const char* name;
    // In CP932 bytes, so a full-width character needs two. With 9 of 10 bytes used, "あ" is refused
    // and "x" still fits.
    int width;
    std::string_view queued;  // typed ahead with queue_keys (CP932)
    std::string terminal_bytes;
    std::string_view result;  // CP932
};

// Tab fills with spaces up to byte 8: 5 of them after "abc", 7 when the cursor stands behind the
// "a" of "ab", and at byte 8 of a field of 10 just the 2 that fit. Cursor moves and deletions
// treat a full-width character as one unit, so a left move in "あい" passes the whole "い" and an
// inserted "x" gives "あxい". Literals such as "\x1b" "D" are split because D would otherwise belong
// to the hex escape.
const LineCase LINE_CASES[] = {
    {"queued name, Enter", 10, "ABCDEF"_sj, "\r", "ABCDEF"_sj},
    {"queued name, Esc", 10, "ABCDEF"_sj, "\x1b", ""_sj},
    {"typed name", 10, ""_sj, "Taro\r", "Taro"_sj},
    {"full-width refused with one byte free", 10, "123456789"_sj, "あ\r", "123456789"_sj},
    {"half-width taken with one byte free", 10, "123456789"_sj, "あx\r", "123456789x"_sj},
    {"nothing beyond the width", 3, ""_sj, "abcdef\r", "abc"_sj},
    {"Tab at 3 bytes inserts 5 spaces", 10, "abc"_sj, "\tx\r", "abc     x"_sj},
    {"Tab only as far as it fits", 10, "abcdefgh"_sj, "\t\r", "abcdefgh  "_sj},
    {"Tab in the middle", 20, "ab"_sj, "\x1b[D\t\r", "a       b"_sj},
    {"Backspace, both codes", 10, "abcd"_sj, "\x7f\x08\r", "ab"_sj},
    {"Backspace over a full-width character", 10, "aあ"_sj, "\x7f\r", "a"_sj},
    {"Backspace at the start", 10, "ab"_sj, "\x01\x7f\r", "ab"_sj},
    {"left over full-width, then insert", 10, "あい"_sj, "\x1b[Dx\r", "あxい"_sj},
    {"Ctrl-S and left moves", 10, "abc"_sj,
     "\x13\x1d"
     "X\r",
     "aXbc"_sj},
    {"Esc < and Esc > move", 10, "abc"_sj, "\x1b<\x1b<\x1b>X\r", "abXc"_sj},
    {"right moves, Ctrl-D and 28", 10, "abcd"_sj, "\x01\x04\x1c\x1b[CX\r", "abcXd"_sj},
    {"Ctrl-A and Ctrl-F", 10, "abc"_sj, "\x01X\x06Y\r", "XabcY"_sj},
    {"Ctrl-G, Delete, Esc D, Esc V delete under", 10, "abcdef"_sj,
     "\x01\x07\x1b[3~\x1b"
     "D\x1bV\r",
     "ef"_sj},
    {"Ctrl-K deletes to the end", 10, "abcd"_sj, "\x1b[D\x1b[D\x0b\r", "ab"_sj},
    {"Ctrl-U deletes to the start", 10, "abcd"_sj, "\x1b[D\x1b[D\x15\r", "cd"_sj},
    {"Ctrl-Z deletes all", 10, "abcd"_sj,
     "\x1a"
     "x\r",
     "x"_sj},
    {"Esc erases a text with a right part", 10, "abcd"_sj, "\x1b[D\x1b[D\x1b", ""_sj},
    {"overwrite with Ctrl-O", 10, "abcd"_sj, "\x01\x0fXY\r", "XYcd"_sj},
    {"overwrite with Insert and Esc P, back to insert", 10, "abcd"_sj, "\x01\x1b[2~X\x1bPY\r", "XYbcd"_sj},
    {"st's Delete and Insert", 10, "abcd"_sj, "\x01\x1b[P\x1b[4hXY\r", "XYd"_sj},
    {"overwrite full-width with half-width", 10, "あい"_sj, "\x01\x0fx\r", "xい"_sj},
    {"overwrite at the end appends", 10, "ab"_sj,
     "\x0f"
     "cd\r",
     "abcd"_sj},
    {"Enter with the cursor inside", 10, "abcd"_sj, "\x01\r", "abcd"_sj},
    {"keys that do nothing", 10, "ab", "\x05\x18\x0a\x1e\x1f\x0c\x03\x1b[A\x1b[B\x1b[H\x1b[15~\x1b^\x1b_\x1bx\r",
     "ab"_sj},
    {"width 1", 1, ""_sj, "あab\r", "a"_sj},
};

TEST_F(KeyboardTest, ReadLineEditsAsItsKeysSay) {
    for (const LineCase& c : LINE_CASES) {
        reset_keyboard();
        script_console_input(c.terminal_bytes);
        // Typed-ahead text is read before the console, so the queued name is already in the field
        // when the scripted keys begin to edit it.
        queue_keys(c.queued);
        EXPECT_EQ(read_line(c.width), c.result) << c.name;
    }
}

struct FieldCase {
    const char* name;
    int width;
    std::string_view queued;  // CP932
    const char* terminal_bytes;
    const char* field;  // all `width` columns of the field
    // After Enter this is the end of the text, not the place of the last edit: an "x" inserted at
    // the start of "★a" ends at column 4, 1 + 2 + 1.
    int cursor;         // columns into the field at the end
};

const FieldCase FIELD_CASES[] = {
    {"queued name, Enter", 10, "ABCDEF"_sj, "\r", "ABCDEF    ", 6},
    {"queued name, Esc", 10, "ABCDEF"_sj, "\x1b", "          ", 0},
    {"full field refuses more", 10, "abcdefghij"_sj, "kあ\r", "abcdefghij", 10},
    {"full-width refused with one byte free", 10, "123456789"_sj, "あ\r", "123456789 ", 9},
    {"insert before full-width", 10, "あい"_sj, "\x1b[Dx\r", "あxい     ", 5},
    {"insert before ambiguous-width", 10, "★a"_sj, "\x01x\r", "x★a      ", 4},
    {"delete under in a full field", 10, "abcdefghij"_sj, "\x01\x07\r", "bcdefghij ", 9},
    {"delete full-width under", 10, "あいう"_sj, "\x01\x07\r", "いう      ", 4},
    {"Backspace full-width", 10, "あいう"_sj, "\x7f\r", "あい      ", 4},
    {"Ctrl-K", 10, "abcd"_sj, "\x1b[D\x1b[D\x0b\r", "ab        ", 2},
    {"Ctrl-U", 10, "abcd"_sj, "\x1b[D\x1b[D\x15\r", "cd        ", 2},
    {"Ctrl-Z", 10, "abcd"_sj, "\x1b[D\x1a\r", "          ", 0},
    {"Tab", 10, "abc"_sj, "\tx\r", "abc     x ", 9},
    {"overwrite full-width", 10, "あい"_sj, "\x01\x0fx\r", "xい       ", 3},
};

TEST_F(KeyboardTest, ReadLineShowsTheFieldAndNothingBeyondIt) {
    constexpr int ROW = 5, COLUMN = 11;
    for (const FieldCase& c : FIELD_CASES) {
        reset_keyboard();
        ScreenCapture cap;
        locate(ROW, 1);
        // Fills the row with '#', so that a write outside the field, or a blank sent past its end,
        // destroys a visible mark.
        put_text(std::string(MODEL_COLUMNS, '#'));
        locate(ROW, COLUMN);
        script_console_input(c.terminal_bytes);
        queue_keys(c.queued);
        // Keeps the cursor on the row so that its final column can be checked. The request is used
        // up by one read_line and has to be made for each case.
        suppress_next_newline();
        read_line(c.width);
        // The same captured bytes are replayed with "★" taking one column and two; field and
        // cursor must come out alike, so the output cannot rely on where the terminal leaves the
        // cursor after such a character.
        for (AmbiguousWidth width : {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE}) {
            TerminalModel screen = cap.screen(width);
            // Starts one column early and ends one late: the '#' on either side of the field must
            // have survived.
            EXPECT_TRUE(model_reads(screen, ROW, COLUMN - 1, std::string("#") + c.field + "#", PLAIN)) << c.name;
            EXPECT_EQ(screen.row, ROW) << c.name;
            EXPECT_EQ(screen.column, COLUMN + c.cursor) << c.name;
        }
    }
}

TEST_F(KeyboardTest, ReadLineEndsWithANewLineUnlessSuppressed) {
    for (bool suppressed : {false, true}) {
        ScreenCapture cap;
        locate(5, 11);
        script_console_input("ab\r");
        if (suppressed) suppress_next_newline();
        read_line(10);
        TerminalModel screen = cap.screen();
        EXPECT_EQ(screen.row, suppressed ? 5 : 6);
        // "ab" typed at column 11 leaves the cursor at 13; with the new line it stands at column 1
        // of the next row.
        EXPECT_EQ(screen.column, suppressed ? 13 : 1);
    }
    // The request holds for one read_line only.
    ScreenCapture cap;
    locate(5, 11);
    script_console_input("\r");
    read_line(10);
    // The last pass of the loop was the suppressed one, so a request that outlived it would leave
    // the cursor on row 5.
    EXPECT_EQ(cap.screen().row, 6);
}

// The exit status carries the result of the comparison, 1 for the expected message and 2 for
// another, so the death test needs no pattern for the output. _exit ends the child without running
// exit handlers or static destructors.
[[noreturn]] void exit_on_width_message(std::string_view message) { _exit(message == TEXT_LINE_WIDTH_ZERO.japanese ? 1 : 2); }

TEST_F(KeyboardTest, ReadLineOfWidthZeroIsFatal) {
    set_fatal_handler(exit_on_width_message);
    EXPECT_EXIT(read_line(0), ::testing::ExitedWithCode(1), "");
    // The handler is global; left in place, it would also end the process on a fatal error in a
    // later test.
    set_fatal_handler(nullptr);
}

}  // namespace
