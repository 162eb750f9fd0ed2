#include "library/options.h"

#include "library/data_file.h"
#include "library/library.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"

namespace kel {

std::string command_tail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
        if (tail.size() >= COMMAND_TAIL_CAPACITY) break;
    }
    if (tail.size() > COMMAND_TAIL_CAPACITY) tail.resize(COMMAND_TAIL_CAPACITY);
    return tail;
}

void parse_command_line(std::string_view tail) {
    settings.colour_backgrounds = true;
    settings.settle_wait = true;
    library.problem_count = 0;
    if (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    for (;;) {
        std::string_view word = next_word(tail);
        if (word.empty()) return;
        // The switch is the first two characters; a double-byte character
        // counts as one.
        std::size_t length = char_length(word, 0);
        if (length < word.size()) length += char_length(word, length);
        std::string_view name = word.substr(0, length);
        std::string_view rest = word.substr(length);
        if (name == "/L" || name == "/l") {
            ParsedNumber count = parse_number(rest);
            if (count.ok) settings.units_per_second = count.value;
        } else if (name == "/F" || name == "/f") {
            settings.colour_backgrounds = false;
            settings.settle_wait = false;
        } else if (name == "/O" || name == "/o") {
            settings.block_redraw = true;
        }
    }
}

}  // namespace kel
