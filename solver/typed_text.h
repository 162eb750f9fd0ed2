// Texts that someone typed (arguments, rows of standard input, file
// names), in the locale's encoding: Shift-JIS (CP932) or UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/charset.h"

namespace kel {

// One character of a typed text. A byte that starts no character of the
// encoding (or a sequence cut short) is a character of its own, not valid.
struct TypedChar {
    std::size_t length = 1;  // bytes
    char32_t code = 0;       // UTF-8: the code point; Shift-JIS: the CP932 code
    bool valid = false;
};

TypedChar typed_char_at(std::string_view text, std::size_t at, OutputForm form);

std::size_t typed_char_count(std::string_view text, OutputForm form);

// The value 0..9 of an ASCII or a full-width digit, or -1.
int typed_digit_value(const TypedChar& c, OutputForm form);

// The text as typed, for an error line in the same encoding: control
// characters, and bytes that are no character, become \xNN each.
std::string shown_text(std::string_view text, OutputForm form);

}  // namespace kel
