// Stub: does nothing until this module is built.
#include "terminal/console_output.h"

OutputForm output_form_from_locale() { return OutputForm::UTF8; }
void set_output_form(OutputForm) {}
OutputForm output_form() { return OutputForm::UTF8; }
void console_write(std::string_view) {}
std::string cp932_to_terminal_utf8(std::string_view b, int&) { return std::string(b); }
void capture_console_output(std::string*, std::string*) {}
