// The word and number rules of the data file's lines, shared with problem
// entry and the command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel {

// Removes the delimiters at the front of `text`, then removes and returns
// the word after them (empty when the text is used up); the delimiter that
// ends the word stays in `text`. Delimiters: every byte up to 0x20, ",",
// "､" and the double-byte "　", "、" and "，"; a run of them counts as one.
// Double-byte characters are taken whole.
std::string_view next_word(std::string_view& text);

struct ParsedNumber {
    std::int32_t value = 0;
    bool ok = false;
    std::int64_t exact = 0;  // the number itself, held at +-2^40 past that
};
// An optional sign ("-" or "－") as the very first character, spaces (" ",
// "　") at both ends of the rest, then only digits, half- or full-width.
// Anything else, or nothing, gives {0, false}. No overflow check: `value`
// wraps at 32 bits; `exact` tells a caller that must not wrap.
ParsedNumber parse_number(std::string_view text);

}  // namespace kel
