#include <gtest/gtest.h>

#include "terminal/sjis.h"
#include "tests/support/cp932_text.h"

using namespace kel;

TEST(Sjis, LiteralsBecomeCp932Bytes) {
    EXPECT_EQ("０"_sj, std::string_view("\x82\x4f"));
    EXPECT_EQ("〜"_sj, std::string_view("\x81\x60"));
    EXPECT_EQ("－"_sj, std::string_view("\x81\x7c"));
    EXPECT_EQ("｡､"_sj, std::string_view("\xa1\xa4"));
    EXPECT_EQ("a★"_sj, std::string_view("a\x81\x9a"));
}

TEST(Sjis, FixedCapacityTextsKeepTheirTextWhenTheNewOneDoesNotFit) {
    std::string name = "ABC";
    EXPECT_FALSE(assign_text(name, "ABCDEFGHIJK", 10));
    EXPECT_EQ(name, "ABC");
    EXPECT_TRUE(append_text(name, "DEFGHIJ", 10));
    EXPECT_EQ(name, "ABCDEFGHIJ");
    EXPECT_FALSE(append_text(name, "K", 10));
    EXPECT_EQ(name, "ABCDEFGHIJ");
}

TEST(Sjis, FitWholeCharactersNeverCutsACharacterInTwo) {
    const std::string yama = sj_string("山"_sj);
    const struct {
        std::string text;
        std::size_t capacity;
        std::string fitted;
    } cases[] = {
        {"ABCDEF", 4, "ABCD"},
        {"AB", 4, "AB"},
        {"ABC", 0, ""},
        {"ABC" + yama, 4, "ABC"},                      // the double-byte character would cross the end
        {"ABC" + yama, 5, "ABC" + yama},               // it ends at the end
        {yama + yama, 3, yama},                        // whole characters only
        {"AB\x82", 3, "AB\x82"},                       // a lone lead byte at the end is one character
        {"A\x82,B", 2, "A\x82"},                       // a lead byte before a comma is one too
        {sj_string("ｱｲｳ"_sj), 2, sj_string("ｱｲ"_sj)},  // half-width kana: one byte each
    };
    for (const auto& c : cases) EXPECT_EQ(fit_whole_characters(c.text, c.capacity), c.fitted) << c.text;
}
