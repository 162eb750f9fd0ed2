#include "terminal/fatal.h"

#include <unistd.h>

#include <cstdlib>

#include "terminal/console_output.h"
#include "terminal/terminal_session.h"

namespace kel {

namespace {
FatalHandler fatal_handler = nullptr;
}

void set_fatal_handler(FatalHandler handler) { fatal_handler = handler; }

void default_fatal_handler(std::string_view message) {
    // No text is built here: this also serves when memory has run out.
    // What the screens printed goes out first, so the message fits in the
    // output's room without asking for more.
    console_flush();
    console_write(message);
    console_write("\r\n\a");
    terminal_restore();
    _exit(1);
}

void raise_fatal(std::string_view message) {
    if (fatal_handler) fatal_handler(message);
    default_fatal_handler(message);
}

}  // namespace kel
