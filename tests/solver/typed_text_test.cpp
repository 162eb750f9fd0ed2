#include <gtest/gtest.h>

#include <string>

#include "solver/arrangement.h"
#include "solver/typed_text.h"
#include "terminal/sjis.h"
#include "tests/support/cp932_text.h"

using namespace kel;

namespace {

struct Typed {
    std::string text;
    OutputForm form;
    std::size_t characters;
    const char* shown;  // as an error line shows it
};

// Characters as each encoding reads them: a full-width character is one,
// a byte that starts none (or a sequence cut short, an overlong form, a
// surrogate) is one of its own and shown as \xNN, and so are control
// characters; every other character is shown as typed.
TEST(TypedText, CharactersAreCountedAndShownInTheirEncoding) {
    const std::string sjis_digits = sj_string("１２"_sj);
    const Typed table[] = {
        {"１２x", OutputForm::UTF8, 3, "１２x"},
        {"\xEF\xBC", OutputForm::UTF8, 2, "\\xEF\\xBC"},
        {"\xC0\x80", OutputForm::UTF8, 2, "\\xC0\\x80"},
        {"\xED\xA0\x80", OutputForm::UTF8, 3, "\\xED\\xA0\\x80"},
        {"a\xC2\x85z\x7F", OutputForm::UTF8, 4, "a\\xC2\\x85z\\x7F"},  // C1 control NEL, DEL
        {sjis_digits + "\x1b", OutputForm::SHIFT_JIS, 3, nullptr},
        {"\x82", OutputForm::SHIFT_JIS, 1, "\\x82"},
        {"\xB1\xFF", OutputForm::SHIFT_JIS, 2, "\xB1\\xFF"},  // a half-width katakana, then no character
    };
    for (const Typed& t : table) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(typed_char_count(t.text, t.form), t.characters);
        if (t.shown) {
            EXPECT_EQ(shown_text(t.text, t.form), t.shown);
        }
    }
    EXPECT_EQ(shown_text(sjis_digits + "\x1b", OutputForm::SHIFT_JIS), sjis_digits + "\\x1B");
}

TEST(TypedText, FullWidthDigitsInEitherEncoding) {
    const ParsedArrangement utf8 = parse_arrangement("２３４５６７８９０１", OutputForm::UTF8);
    EXPECT_EQ(utf8.fault, ArrangementFault::NONE);
    EXPECT_EQ(arrangement_text(utf8.row), "2345678901");
    const ParsedArrangement sjis = parse_arrangement("２３４５６７８９0１"_sj, OutputForm::SHIFT_JIS);
    EXPECT_EQ(sjis.fault, ArrangementFault::NONE);
    EXPECT_EQ(arrangement_text(sjis.row), "2345678901");
    // The same bytes mean other characters in the other encoding.
    EXPECT_EQ(parse_arrangement("２３４５６７８９０１"_sj, OutputForm::UTF8).fault, ArrangementFault::WRONG_LENGTH);
    const ParsedArrangement twice = parse_arrangement("1２３４５６７８９１", OutputForm::UTF8);
    EXPECT_EQ(arrangement_fault_text(twice, OutputForm::UTF8), "the digit 1 appears twice");
    const ParsedArrangement kana = parse_arrangement("123456789ア"_sj, OutputForm::SHIFT_JIS);
    std::string not_a_digit = "'";  // appended piece by piece: g++ 12 warns wrongly about a chain of "+"
    not_a_digit += "ア"_sj;
    not_a_digit += "' is not a digit";
    EXPECT_EQ(arrangement_fault_text(kana, OutputForm::SHIFT_JIS), not_a_digit);
}

}  // namespace
