// Stub: does nothing until this module is built.
#include "terminal/console_input.h"

void terminal_start() {}
void terminal_restore() {}
std::uint16_t console_take_key() { return 0; }
void console_wait_for_input() {}
StopReason pending_stop() { return StopReason::NONE; }
void set_stop_handler(StopHandler) {}
void handle_pending_stop() {}
void script_console_input(std::string_view) {}
