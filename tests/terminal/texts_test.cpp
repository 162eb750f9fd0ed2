/*
 * Checks the screen texts as stored bytes, since a text of another length would no longer match
 * its field. One test walks a table of expected lengths for both languages, another compares
 * chosen bytes with Shift-JIS codes, and the static_asserts at the end test is_english while
 * compiling, so a wrong answer there stops the build.
 */
#include <gtest/gtest.h>

#include "terminal/texts.h"

using namespace kel;

// Each screen text against its field's length in both languages, and the
// first bytes of the fixed texts against the Shift-JIS the player must see.
struct ScreenText {
    // Printed when a check fails, because the loop's expectations all share the same source lines.
    const char* name;
    Text text;
    // Counted in bytes, not characters: TEXT_PLAY_PROMPT_3 has length 2 although its Japanese text
    // is the single character 81 60.
    std::size_t length;
};

TEST(Texts, EveryScreenTextHasItsFieldsWidthInBothLanguages) {
    // A new or reworded text needs its row here kept in step; a text without a row is not
    // measured.
    const ScreenText table[] = {
        {"TEXT_TABLE_INDEX_ERROR", TEXT_TABLE_INDEX_ERROR, 24},
        {"TEXT_NO_MEMORY", TEXT_NO_MEMORY, 35},
        {"TEXT_LINE_WIDTH_ZERO", TEXT_LINE_WIDTH_ZERO, 38},
        {"TEXT_COUNTER_REVERSE", TEXT_COUNTER_REVERSE, 43},
        {"TEXT_COUNTER_TRACE", TEXT_COUNTER_TRACE, 43},
        {"TEXT_OVER_LIMIT", TEXT_OVER_LIMIT, 26},
        {"TEXT_ZERO_COUNT", TEXT_ZERO_COUNT, 4},
        {"TEXT_LOAD_ERROR", TEXT_LOAD_ERROR, 48},
        {"TEXT_PATH_NOT_FOUND", TEXT_PATH_NOT_FOUND, 18},
        {"TEXT_TOO_MANY_FILES", TEXT_TOO_MANY_FILES, 36},
        {"TEXT_CREATE_FAILED", TEXT_CREATE_FAILED, 32},
        {"TEXT_TABLE_HEADER", TEXT_TABLE_HEADER, 24},
        {"TEXT_NO_RECORD", TEXT_NO_RECORD, 4},
        {"TEXT_AVERAGE", TEXT_AVERAGE, 4},
        {"TEXT_ENTRY_PROMPT", TEXT_ENTRY_PROMPT, 43},
        {"TEXT_ERROR_ZERO_AT_END", TEXT_ERROR_ZERO_AT_END, 40},
        {"TEXT_ERROR_REPEATED_DIGIT", TEXT_ERROR_REPEATED_DIGIT, 40},
        {"TEXT_ERROR_BAD_SEQUENCE", TEXT_ERROR_BAD_SEQUENCE, 40},
        {"TEXT_STATUS_HINT", TEXT_STATUS_HINT, 22},
        {"TEXT_AGAIN_PROMPT", TEXT_AGAIN_PROMPT, 69},
        {"TEXT_SAVED_BEFORE", TEXT_SAVED_BEFORE, 17},
        {"TEXT_SAVED_AFTER", TEXT_SAVED_AFTER, 15},
        {"TEXT_GOODBYE", TEXT_GOODBYE, 36},
        {"TEXT_MAIN_MENU_PROMPT", TEXT_MAIN_MENU_PROMPT, 69},
        {"TEXT_PROBLEM_MENU_PROMPT", TEXT_PROBLEM_MENU_PROMPT, 69},
        {"TEXT_PLAY_PROMPT_1", TEXT_PLAY_PROMPT_1, 16},
        {"TEXT_PLAY_PROMPT_2", TEXT_PLAY_PROMPT_2, 2},
        {"TEXT_PLAY_PROMPT_3", TEXT_PLAY_PROMPT_3, 2},
        {"TEXT_PLAY_PROMPT_4", TEXT_PLAY_PROMPT_4, 2},
        {"TEXT_PLAY_PROMPT_5", TEXT_PLAY_PROMPT_5, 48},
        {"TEXT_QUIT_QUESTION", TEXT_QUIT_QUESTION, 74},
        {"TEXT_CONGRATULATIONS", TEXT_CONGRATULATIONS, 18},
        {"TEXT_MOVES_SUFFIX", TEXT_MOVES_SUFFIX, 19},
        {"TEXT_NEW_RECORD", TEXT_NEW_RECORD, 13},
        {"TEXT_NAME_PROMPT", TEXT_NAME_PROMPT, 42},
        {"TEXT_NAME_OVERLINE", TEXT_NAME_OVERLINE, 42},
        {"TEXT_NAME_OVERLINE_ERASE", TEXT_NAME_OVERLINE_ERASE, 42},
        {"TEXT_CANNOT_SAVE_HERE", TEXT_CANNOT_SAVE_HERE, 40},
        {"TEXT_ERROR_LIBRARY_FULL", TEXT_ERROR_LIBRARY_FULL, 40},
        {"TEXT_SAVE_WAITING", TEXT_SAVE_WAITING, 36},
        {"TEXT_NOT_KEPT_BEFORE", TEXT_NOT_KEPT_BEFORE, 33},
        {"TEXT_NOT_KEPT_AFTER", TEXT_NOT_KEPT_AFTER, 3},
        {"TEXT_HELP_TITLE", TEXT_HELP_TITLE, 12},
        {"TEXT_HELP_MAIN_MENU", TEXT_HELP_MAIN_MENU, 19},
        {"TEXT_HELP_PROBLEM_MENU", TEXT_HELP_PROBLEM_MENU, 26},
        {"TEXT_HELP_PLAY", TEXT_HELP_PLAY, 23},
        {"TEXT_HELP_BACK", TEXT_HELP_BACK, 48},
        {"TEXT_FEWEST", TEXT_FEWEST, 4},
        {"TEXT_FEWEST_SUFFIX", TEXT_FEWEST_SUFFIX, 2},
        {"TEXT_FEWEST_REACHED", TEXT_FEWEST_REACHED, 2},
    };
    // Both languages are held to one length, so a shorter translation has to be padded to pass.
    for (const auto& t : table) {
        EXPECT_EQ(t.text.japanese.size(), t.length) << t.name;
        EXPECT_EQ(t.text.english.size(), t.length) << t.name;
    }
}

TEST(Texts, FullWidthSpacesAndMarksAreShiftJis) {
    EXPECT_EQ(TEXT_FULL_WIDTH_SPACE, std::string_view("\x81\x40"));
    EXPECT_EQ(TEXT_PLAY_PROMPT_3.japanese, std::string_view("\x81\x60"));
    EXPECT_EQ(TEXT_GOODBYE.japanese.substr(0, 2), std::string_view("\x81\x40"));
    // Bytes 10 to 12 are a full-width space and then an ASCII zero. The literal is split because a
    // hex escape takes in every hex digit that follows, so an unsplit \x400 would be read as one
    // value too large for a char.
    EXPECT_EQ(TEXT_ERROR_ZERO_AT_END.japanese.substr(10, 3),
              std::string_view("\x81\x40"
                               "0"));
    // The header's last byte must be a blank, which is easily lost when the literal is edited.
    EXPECT_EQ(DATA_FILE_HEADER.back(), ' ');
}

// What the build's check lets into an English text: ASCII and the ornaments.
static_assert(is_english("[ESC]...Quit"_sj));
// These are double-byte characters, so is_english cannot simply refuse every byte above 7F.
static_assert(is_english("★◆◇※■□―←→↑↓"_sj));
static_assert(!is_english("なし"_sj));
// Its bytes are 81 40 and those of the accepted ★ are 81 9A, so the lead byte alone cannot decide.
static_assert(!is_english("　"_sj));     // the full-width space
static_assert(!is_english("１"_sj));     // full-width digits
// ESC is within ASCII, so the single-byte range has to leave out control codes; the rest of this
// text is printable.
static_assert(!is_english("\x1b[0m"));  // control bytes
// A lead byte with nothing after it must be refused without reading past the end.
static_assert(!is_english("\x81"));     // half a character

