#include "library/words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/sjis.h"
#include "tests/support/cp932_text.h"

using namespace kel;

TEST(Words, NextWordSplitsAtEveryDelimiter) {
    // Delimiters: bytes up to 0x20, ",", "､", "　", "、", "，"; a run of them
    // counts as one, double-byte characters are taken whole.
    std::string text = std::string(
                           "\t 12,,ab\x01"
                           "cd") +
        sj_string("､ｱ　イ、ウ，エ"_sj) + std::string(1, '\0') + sj_string("表,x"_sj);
    std::string_view rest = text;
    std::vector<std::string> words;
    for (std::string_view w = next_word(rest); !w.empty(); w = next_word(rest)) words.emplace_back(w);
    const std::string_view expected[] = {"12", "ab", "cd", "ｱ"_sj, "イ"_sj, "ウ"_sj, "エ"_sj, "表"_sj, "x"};
    EXPECT_EQ(words, std::vector<std::string>(std::begin(expected), std::end(expected)));

    // The delimiter that ends a word stays.
    std::string_view line = "  1, 2,";
    EXPECT_EQ(next_word(line), "1");
    EXPECT_EQ(line, ", 2,");
    // "う" is 0x82 0xA4: its trail byte is not the delimiter "､". A lone
    // lead byte at the end is a character of its own.
    std::string tricky = sj_string("うう"_sj) + "\x82";
    std::string_view t = tricky;
    EXPECT_EQ(next_word(t), tricky);
    EXPECT_TRUE(t.empty());
}

TEST(Words, ParseNumberTable) {
    struct Case {
        std::string text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"350", true, 350},
        {sj_string("１２3"_sj), true, 123},
        {"-5", true, -5},
        {sj_string("－４"_sj), true, -4},
        {sj_string("- 　7 　"_sj), true, -7},
        {sj_string("　 0"_sj), true, 0},
        {"", false, 0},
        {"-", false, 0},
        {" ", false, 0},
        {"1 2", false, 0},
        {"x", false, 0},
        {"5-", false, 0},
        {" -5", false, 0},  // the sign only as the very first character
        {"+5", false, 0},
        {"2147483648", true, INT32_MIN},  // no overflow check: wraps
    };
    for (const Case& c : cases) {
        ParsedNumber n = parse_number(c.text);
        EXPECT_EQ(n.ok, c.ok) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
        if (n.ok && n.value != INT32_MIN) {
            EXPECT_EQ(n.exact, n.value) << c.text;
        }
    }
    // What the wrapped value was, for a caller that must not wrap.
    EXPECT_EQ(parse_number("2147483648").exact, 2147483648LL);
    EXPECT_EQ(parse_number("-99999999999").exact, -99999999999LL);
    EXPECT_EQ(parse_number(std::string(40, '9')).exact, 1LL << 40);
}
