// The fatal-error path: message, CR LF, bell, terminal restored, exit code 1.
//
// The terminal layer only reports a fatal condition; what happens then is
// decided by the handler the game installs (by default: the message, CR LF,
// the bell, the terminal restored and exit code 1).
#pragma once

#include <string_view>

namespace kel {

using FatalHandler = void (*)(std::string_view message);
void set_fatal_handler(FatalHandler handler);
[[noreturn]] void raise_fatal(std::string_view message);

// Message, CR LF, bell, restore the terminal, exit code 1.
[[noreturn]] void default_fatal_handler(std::string_view message);

}  // namespace kel
