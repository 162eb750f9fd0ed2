// Platform output: hands the program's CP932 bytes to the terminal.
//
// A Shift-JIS locale gets the bytes unchanged; every other locale gets
// UTF-8, with East Asian ambiguous-width characters placed so that the
// screen stands column for column whether the terminal shows them one or
// two columns wide.
#pragma once

#include <string>
#include <string_view>

namespace kel {

enum class OutputForm { SHIFT_JIS, UTF8 };

// Reads the locale (setlocale(LC_ALL, "") and its codeset) and picks the form.
OutputForm output_form_from_locale();
void set_output_form(OutputForm form);
OutputForm output_form();

// Writes CP932 bytes (texts and the program's own escape sequences) in the
// current form: one write(2), retried on EINTR and short writes.
void console_write(std::string_view cp932_bytes);

// Converts CP932 bytes to what console_write would send in UTF-8 form,
// tracking the cursor column across calls in `column` (1-based).
std::string cp932_to_terminal_utf8(std::string_view cp932_bytes, int& column);

// Tests: while set, console_write appends the CP932 bytes to cp932_log and
// the converted bytes to written_log (either may be null) instead of
// writing to standard output. Pass nulls to write to standard output again.
void capture_console_output(std::string* cp932_log, std::string* written_log);

}  // namespace kel
