#include "tests/support/terminal_model.h"

#include <gtest/gtest.h>

#include <string>

namespace kel {

namespace {

TerminalModel fed(std::string_view bytes, AmbiguousWidth width = AmbiguousWidth::NARROW) {
    TerminalModel m;
    m.ambiguous = width;
    model_feed(m, bytes);
    return m;
}

bool message_has(const ::testing::AssertionResult& r, const std::string& part) {
    return std::string(r.message()).find(part) != std::string::npos;
}

}  // namespace

TEST(TerminalModel, CursorAddressingClampsAndDefaultsToOne) {
    TerminalModel m = fed("\x1b[3;5HA\x1b[HB\x1b[;10fC\x1b[0;0fD\x1b[99;99HE\x1b[7GF\x1b[2;1HG\x1b[78GHI");
    EXPECT_TRUE(model_reads(m, 3, 5, "A"));
    EXPECT_TRUE(model_reads(m, 1, 1, "D ")) << model_dump(m);  // D went home too, over B
    EXPECT_TRUE(model_reads(m, 1, 10, "C"));
    EXPECT_TRUE(model_reads(m, 24, 80, "E"));
    EXPECT_TRUE(model_reads(m, 24, 7, "F"));
    EXPECT_TRUE(model_reads(m, 2, 1, "G"));
    EXPECT_TRUE(model_reads(m, 2, 78, "HI"));
}

// Terminals erase in the current colours, so a screen cleared on black is
// black on a light terminal too.
TEST(TerminalModel, ClearBlanksTheScreenInTheCurrentColoursAndKeepsTheCursor) {
    TerminalModel m = fed("\x1b[5;5H\x1b[1;31mabc\x1b[44m\x1b[2Jx");
    EXPECT_TRUE(model_reads(m, 5, 1, "       ", Attr{1, 4, false, false}));
    EXPECT_TRUE(model_reads(m, 5, 8, "x", Attr{1, 4, true, false}));
    EXPECT_EQ(m.row, 5);
    EXPECT_EQ(m.column, 9);
}

TEST(TerminalModel, EraseInLine) {
    const std::string line = "\x1b[2;1Habcdefgh\x1b[2;4H";
    EXPECT_EQ(model_text(fed(line + "\x1b[K"), 2, 1, 8), "abc     ");
    EXPECT_EQ(model_text(fed(line + "\x1b[0K"), 2, 1, 8), "abc     ");
    EXPECT_EQ(model_text(fed(line + "\x1b[1K"), 2, 1, 8), "    efgh");
    EXPECT_EQ(model_text(fed(line + "\x1b[2K"), 2, 1, 8), "        ");
}

TEST(TerminalModel, ControlsAndIgnoredSequences) {
    // BS stops at column 1; CR; BEL counted; other C0 bytes, CSI 6n, private
    // and unknown CSI, and a lone ESC with its next byte leave no trace.
    TerminalModel m = fed("ab\b\b\bX\x07\x07\x01\x0e\x1b[6n\x1b[?25l\x1b[5;6 q\x1b[3AY\x1bZW\rV");
    EXPECT_TRUE(model_reads(m, 1, 1, "VYW ")) << model_dump(m);
    EXPECT_EQ(m.bells, 2);
    EXPECT_EQ(m.row, 1);

    TerminalModel s = fed("top\x1b[24;1Hbottom\n\rnext");
    EXPECT_TRUE(model_reads(s, 23, 1, "bottom"));
    EXPECT_TRUE(model_reads(s, 24, 1, "next  "));
    EXPECT_EQ(model_text(s, 1, 1, 3), "   ");
    EXPECT_EQ(s.row, 24);
}

TEST(TerminalModel, SgrCombinations) {
    struct Case {
        const char* sequence;
        Attr attr;
    };
    const Case cases[] = {
        {"\x1b[1;31m", as_written::BRIGHT_RED},
        {"\x1b[1;31;7m", as_written::RED_REVERSED},
        {"\x1b[1;41m", as_written::ON_RED},
        {"\x1b[1;36m\x1b[m", as_written::PLAIN},
        {"\x1b[1;36m\x1b[0m", as_written::PLAIN},
        {"\x1b[1;7;33m\x1b[22;27m", Attr{3, -1, false, false}},
        {"\x1b[35;44m\x1b[39;49m", as_written::PLAIN},
        {"\x1b[1;34m\x1b[0;32m", Attr{2, -1, false, false}},
        {"\x1b[7m\x1b[1;35m", Attr{5, -1, true, true}},
        {"\x1b[1;;35m", Attr{5, -1, false, false}},  // the empty parameter resets
        // The bright codes, and the colours of the UTF-8 form on black.
        {"\x1b[0;37;40m", PLAIN},
        {"\x1b[1;96;40m", BRIGHT_CYAN},
        {"\x1b[0;1;97;41m", ON_RED},
        {"\x1b[1;91;40;7m", RED_REVERSED},
        {"\x1b[96;36m", Attr{6, -1, false, false}},  // a plain code after a bright one
        {"\x1b[103;43m\x1b[105m", Attr{-1, 5, false, false, false, true}},
    };
    for (const Case& c : cases) {
        TerminalModel m = fed(std::string(c.sequence) + "x\x1b[0my");
        EXPECT_EQ(model_attr(m, 1, 1), c.attr) << c.sequence + 1;
        EXPECT_EQ(model_attr(m, 1, 2), as_written::PLAIN) << c.sequence + 1;
    }
}

TEST(TerminalModel, WideCharactersAndOverwritingHalfOfOne) {
    TerminalModel m = fed("\x1b[1;5H\x1b[33m漢字\x1b[0m");
    EXPECT_EQ(m.cells[0][4].ch, U'漢');
    EXPECT_TRUE(m.cells[0][5].continuation);
    EXPECT_EQ(m.cells[0][5].attr, (Attr{3, -1, false, false}));
    EXPECT_EQ(m.column, 9);
    EXPECT_EQ(model_text(m, 1, 5, 4), "漢字");
    EXPECT_TRUE(model_reads(m, 1, 5, "漢字", Attr{3, -1, false, false}));

    model_feed(m, "\x1b[1;6Ha\x1b[1;7Hb");  // right half of 漢, left half of 字
    EXPECT_EQ(model_text(m, 1, 5, 4), " ab ");
    EXPECT_FALSE(m.cells[0][7].continuation);

    TerminalModel w = fed("\x1b[3;80H漢");  // no room at column 80: goes on at the next row
    EXPECT_TRUE(model_reads(w, 4, 1, "漢"));
    EXPECT_EQ(model_text(w, 3, 80, 1), " ");
}

TEST(TerminalModel, SplitFeedsAreJoined) {
    const std::string bytes = "\x1b[2;3H\x1b[1;31m漢x";
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        TerminalModel m;
        model_feed(m, bytes.substr(0, cut));
        model_feed(m, bytes.substr(cut));
        EXPECT_TRUE(model_reads(m, 2, 3, "漢x", as_written::BRIGHT_RED)) << "cut at " << cut;
        EXPECT_TRUE(m.pending.empty());
    }
    TerminalModel m;
    model_feed(m, "\xe2\x98");
    EXPECT_EQ(m.pending, "\xe2\x98");
    EXPECT_EQ(m.column, 1);
}

// The program writes an ambiguous-width character as: two spaces, cursor
// back, the character, cursor to the column after the pair.
TEST(TerminalModel, AmbiguousCharactersReadTheSameInBothWidths) {
    const std::string placed = "\x1b[4;10H\x1b[1;36m  \x1b[10G★\x1b[12G■\x1b[0m\x1b[12G  \x1b[12G■\x1b[14Gok";
    for (AmbiguousWidth width : {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE}) {
        TerminalModel m = fed(placed, width);
        SCOPED_TRACE(width == AmbiguousWidth::WIDE ? "wide" : "narrow");
        EXPECT_EQ(model_text(m, 4, 10, 6), "★■ok");
        EXPECT_TRUE(model_reads(m, 4, 10, "★", as_written::BRIGHT_CYAN));
        EXPECT_TRUE(model_reads(m, 4, 12, "■ok", as_written::PLAIN));
        EXPECT_TRUE(model_reads(m, 4, 9, " ★■ok "));
        EXPECT_EQ(m.cells[3][10].continuation, width == AmbiguousWidth::WIDE);
        EXPECT_EQ(m.cells[3][10].attr, as_written::BRIGHT_CYAN);
    }
    // Narrow, a stray character in the second column breaks the pair.
    TerminalModel m = fed("★x");
    EXPECT_EQ(model_text(m, 1, 1, 2), "★x");
    EXPECT_FALSE(model_reads(m, 1, 1, "★"));
}

TEST(TerminalModel, ShiftJisInput) {
    TerminalModel m;
    m.input = ModelInput::SHIFT_JIS;
    model_feed(m, "\x1b[2;1H\x81");  // split inside the double-byte character
    EXPECT_EQ(m.pending, "\x81");
    model_feed(m,
               "\x9a"
               "A\xb1\x82\x4f\x81\x60");
    EXPECT_TRUE(model_reads(m, 2, 1, "★Aｱ０〜"));
    EXPECT_TRUE(m.cells[1][1].continuation);  // every double-byte character takes two cells
    EXPECT_EQ(m.cells[1][3].ch, U'ｱ');
    EXPECT_EQ(m.column, 9);
}

// The check of the English screens: ASCII and the ornaments anywhere, the
// banner's and the board's characters only in their places.
TEST(TerminalModel, NoJapaneseOutsideTheBannerAndTheBoard) {
    EXPECT_TRUE(model_shows_no_japanese(fed("\x1b[8;5H★Menu [↓]...◆※\x1b[2;6H■　■\x1b[10;3H◇―１｜\x1b[9;7H￣")));
    for (const char* shown :
         {"\x1b[24;58Hなし", "\x1b[13;56H  １  ", "\x1b[24;5H　", "\x1b[1;1H■　", "\x1b[10;49H１", "\x1b[7;6Hｱ"}) {
        SCOPED_TRACE(shown);
        const auto r = model_shows_no_japanese(fed(shown, AmbiguousWidth::WIDE));
        EXPECT_FALSE(r);
        EXPECT_TRUE(message_has(r, "row ")) << r.message();
    }
}

TEST(TerminalModel, FailedReadsShowWhatDiffers) {
    TerminalModel m = fed("\x1b[8;5H\x1b[1;36mMENU\x1b[0m");

    auto wrong_attr = model_reads(m, 8, 5, "MENU", as_written::BRIGHT_YELLOW);
    EXPECT_FALSE(wrong_attr);
    EXPECT_TRUE(message_has(wrong_attr, "\"MENU\"")) << wrong_attr.message();
    EXPECT_TRUE(message_has(wrong_attr, "column 5: cell is 'M' {fg cyan, bg default, bold}")) << wrong_attr.message();
    EXPECT_TRUE(message_has(wrong_attr, "expected 'M' {fg yellow, bg default, bold}")) << wrong_attr.message();

    auto wrong_char = model_reads(m, 8, 5, "MEMO");
    EXPECT_FALSE(wrong_char);
    EXPECT_TRUE(message_has(wrong_char, "expected \"MEMO\"")) << wrong_char.message();
    EXPECT_TRUE(message_has(wrong_char, "reads \"MENU\"")) << wrong_char.message();
    EXPECT_TRUE(message_has(wrong_char, "column 7: cell is 'N'")) << wrong_char.message();

    EXPECT_FALSE(model_reads(m, 8, 78, "MENU"));  // runs off the screen
    EXPECT_FALSE(model_reads(m, 8, 5, "漢"));
}

TEST(TerminalModel, DumpAndReset) {
    TerminalModel m = fed("\x1b[3;2H\x1b[7mhi\x07", AmbiguousWidth::WIDE);
    std::string dump = model_dump(m);
    EXPECT_NE(dump.find(" 3 | hi\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("24 |\n"), std::string::npos) << dump;
    model_reset(m);
    EXPECT_EQ(model_text(m, 3, 1, 4), "    ");
    EXPECT_EQ(m.row, 1);
    EXPECT_EQ(m.column, 1);
    EXPECT_EQ(m.current, as_written::PLAIN);
    EXPECT_EQ(m.bells, 0);
    EXPECT_EQ(m.ambiguous, AmbiguousWidth::WIDE);
}

}  // namespace kel
