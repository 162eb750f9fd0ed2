/*
 * Checks that _sj literals yield CP932 bytes, for two-byte and one-byte characters.
 */
#include <gtest/gtest.h>

#include "terminal/sjis.h"

TEST(Sjis, LiteralsBecomeCp932Bytes) {
    EXPECT_EQ("０"_sj, std::string_view("\x82\x4f"));
    EXPECT_EQ("〜"_sj, std::string_view("\x81\x60"));
    EXPECT_EQ("｡"_sj, std::string_view("\xa1"));
}
