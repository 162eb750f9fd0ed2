// Stub: does nothing until this module is built.
#include "tests/support/terminal_model.h"

void model_reset(TerminalModel&) {}
void model_feed(TerminalModel&, std::string_view) {}
std::string model_text(const TerminalModel&, int, int, int) { return {}; }
::testing::AssertionResult model_reads(const TerminalModel&, int, int, std::string_view, Attr) { return ::testing::AssertionFailure() << "terminal model not built yet"; }
::testing::AssertionResult model_reads(const TerminalModel&, int, int, std::string_view) { return ::testing::AssertionFailure() << "terminal model not built yet"; }
Attr model_attr(const TerminalModel&, int, int) { return {}; }
std::string model_dump(const TerminalModel&) { return {}; }
