#include "terminal/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "terminal/console_input.h"
#include "terminal/console_output.h"

namespace {
FatalHandler fatal_handler = nullptr;
}

void set_fatal_handler(FatalHandler handler) { fatal_handler = handler; }

void default_fatal_handler(std::string_view message) {
    std::string text(message);
    text += "\r\n\a";
    console_write(text);
    terminal_restore();
    _exit(1);
}

void raise_fatal(std::string_view message) {
    if (fatal_handler) fatal_handler(message);
    default_fatal_handler(message);
}
