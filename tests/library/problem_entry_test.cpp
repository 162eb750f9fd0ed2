#include "library/problem_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/sjis.h"

TEST(ProblemEntry, ChecksTable) {
    using E = EntryError;
    struct Case {
        std::string text;
        std::optional<EntryError> expected;
    };
    const Case cases[] = {
        {"2345678901", std::nullopt},
        {"1023456789", std::nullopt},
        {"1234567890", E::ZERO_AT_END},
        {"0234567891", E::ZERO_AT_END},
        {"123456789", E::BAD_SEQUENCE},
        {"a234567891", E::BAD_SEQUENCE},
        {"1234 67890", E::BAD_SEQUENCE},
        {"123456789a", E::BAD_SEQUENCE},
        {"123456789 ", E::BAD_SEQUENCE},
        {"1234567891", E::REPEATED_DIGIT},
        {"1123456789", E::REPEATED_DIGIT},
        {"12345a7800", E::BAD_SEQUENCE},  // before the second "0" and the "0" at the end
        // A full-width digit counts as its digit but takes two bytes.
        {std::string("１23456789"_sj), E::BAD_SEQUENCE},
        {std::string("２34567890"_sj), E::BAD_SEQUENCE},
        {std::string("１１2345678"_sj), E::REPEATED_DIGIT},
        {std::string("0１2345678"_sj), E::ZERO_AT_END},
        {std::string("０12345678"_sj), E::BAD_SEQUENCE},  // "０" is not the half-width "0"
        {std::string("1234567８9"_sj), E::BAD_SEQUENCE},
        {std::string("123456780"_sj) + "\x82", E::BAD_SEQUENCE},  // a lone lead byte last
    };
    for (const Case& c : cases) {
        std::optional<EntryError> got = check_entry(c.text);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}
