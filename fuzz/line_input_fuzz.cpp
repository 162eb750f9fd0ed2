// Edits a line with arbitrary keys and checks that the field on screen
// holds exactly the returned text, that nothing is written outside the
// field, and that the text never outgrows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/keyboard.h"
#include "terminal/stop_signals.h"

using namespace kel;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The input ran out before the line ended.
[[noreturn]] void line_never_ended(StopReason) { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int width = 1 + data[0] % 20;
    // Two Enters end any line: one may be used up after an Esc.
    std::string keys(reinterpret_cast<const char*>(data) + 1, size - 1);
    keys += "\r\r";

    reset_keyboard();
    script_console_input(keys);
    set_stop_handler(line_never_ended);
    std::string written;
    capture_console_output(&written, nullptr);
    suppress_next_newline();
    std::string text = read_line(width);
    capture_console_output(nullptr, nullptr);

    check(text.size() <= static_cast<std::size_t>(width));
    // Replay the output on the field: printable bytes and backspaces only.
    std::string field(static_cast<std::size_t>(width), '?');
    int column = 0;
    for (char c : written) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\b') {
            check(column > 0);
            --column;
        } else {
            check(b >= 32 && column < width);
            field[static_cast<std::size_t>(column++)] = c;
        }
    }
    check(field == text + std::string(static_cast<std::size_t>(width) - text.size(), ' '));
    return 0;
}
