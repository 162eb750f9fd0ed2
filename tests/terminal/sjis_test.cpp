#include <gtest/gtest.h>

#include "terminal/sjis.h"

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
