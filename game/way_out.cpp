#include "game/way_out.h"

#include <csignal>
#include <cstdlib>

#include "library/data_file.h"
#include "library/library.h"
#include "terminal/console_output.h"
#include "terminal/fatal.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/stop_signals.h"
#include "terminal/terminal_session.h"
#include "terminal/texts.h"

namespace kel {

void end_program(int exit_code) {
    terminal_restore();
    std::exit(exit_code);
}

namespace {

// The exit screen: the title, the count of problems saved (where a save
// that waits says so first) and the problems the file could not take.
constexpr int EXIT_TITLE_ROW = 10;
constexpr int EXIT_TITLE_COLUMN = 33;
constexpr int EXIT_COUNT_ROW = 13;
constexpr int EXIT_NOT_KEPT_ROW = 15;
constexpr int EXIT_TEXT_COLUMN = 26;

// True once the library has been read: a stop before that must not write
// an empty library over the file.
bool library_loaded = false;

// An error line starts at column 1 of a row of its own: the row after
// everything on the screen, or row 1 of the cleared screen when no row
// is left below.
void place_error_line() {
    int row = image_last_row_in_use(screen_image) + 1;
    if (row > SCREEN_ROWS) {
        clear_screen();
        row = 1;
    }
    locate(row, 1);
}

// The shell's prompt starts at column 1 of a line of its own.
void place_prompt_below() {
    const PromptPlace place = prompt_place(screen_image);
    locate(place.row, 1);
    if (place.new_line) new_line();
}

// A fatal error of a drawing or the line input: its line placed as every
// error line is.
void fatal_error(std::string_view message) {
    place_error_line();
    default_fatal_handler(message);
}

// A save that failed: its error line, the bell, exit code 1, no exit screen.
void report_save_failure(SaveResult saved) {
    place_error_line();
    put_text(save_error_text(saved));
    new_line();
    ring_bell();
    end_program(1);
}

// A save that waits for another game's says so where the exit screen's
// count will stand (the count covers it), and shows it at once.
void show_save_waiting() {
    locate(EXIT_COUNT_ROW, EXIT_TEXT_COLUMN);
    put_bright_yellow(shown(TEXT_SAVE_WAITING));
    console_flush();
}

int signal_of(StopReason reason) {
    switch (reason) {
        case StopReason::HANGUP: return SIGHUP;
        case StopReason::TERMINATE: return SIGTERM;
        case StopReason::INTERRUPT: return SIGINT;
        case StopReason::QUIT: return SIGQUIT;
        default: return 0;
    }
}

// The status of a stop signal that came in (during the save, say), else
// `otherwise`.
int exit_status(int otherwise) {
    const int signal_number = signal_of(pending_stop());
    return signal_number != 0 ? 128 + signal_number : otherwise;
}

// The records went into a file of their own: said on the cleared screen,
// where the count would have stood.
[[noreturn]] void end_set_aside() {
    clear_screen();
    locate(EXIT_TITLE_ROW, EXIT_TITLE_COLUMN);
    put_text(title_text());
    locate(EXIT_COUNT_ROW, EXIT_TEXT_COLUMN);
    put_bright_yellow(shown(TEXT_SET_ASIDE));
    place_prompt_below();
    end_program(exit_status(1));
}

// The terminal went away, input ended, or a stop signal came from outside:
// the records of the run are saved exactly as leaving through the main menu
// would save them, instead of being lost. Runs in normal code (from the key
// wait), never inside a signal handler.
void save_and_stop(StopReason reason) {
    int signal_number = signal_of(reason);
    if (!library_loaded) {
        place_prompt_below();
        end_program(signal_number != 0 ? 128 + signal_number : 1);
    }
    // End of input: the same leave-taking as Esc at the main menu.
    if (signal_number == 0) exit_program();
    SaveResult saved = save_library();
    if (saved == SaveResult::SET_ASIDE) end_set_aside();
    if (saved != SaveResult::OK) report_save_failure(saved);
    place_prompt_below();
    end_program(128 + signal_number);
}

}  // namespace

void install_way_out() {
    set_stop_handler(save_and_stop);
    set_save_wait_notice(show_save_waiting);
    set_fatal_handler(fatal_error);
}

void note_library_loaded() { library_loaded = true; }

void draw_exit_screen() {
    locate(EXIT_TITLE_ROW, EXIT_TITLE_COLUMN);
    put_text(title_text());
    locate(EXIT_COUNT_ROW, EXIT_TEXT_COLUMN);
    if (library.problem_count != 0) {
        put_green(shown(TEXT_SAVED_BEFORE));
        put_text(problem_number_text(library.problem_count));
        put_green(shown(TEXT_SAVED_AFTER));
    } else {
        put_bright_magenta(shown(TEXT_GOODBYE));
    }
    // This run's problems that the full file could not take are not
    // passed over in silence.
    if (problems_not_kept() != 0) {
        locate(EXIT_NOT_KEPT_ROW, EXIT_TEXT_COLUMN);
        put_bright_red(shown(TEXT_NOT_KEPT_BEFORE));
        put_text(problem_number_text(problems_not_kept()));
        put_bright_red(shown(TEXT_NOT_KEPT_AFTER));
    }
}

void exit_program() {
    clear_screen();
    SaveResult saved = save_library();
    if (saved == SaveResult::SET_ASIDE) end_set_aside();
    if (saved != SaveResult::OK) report_save_failure(saved);
    draw_exit_screen();
    place_prompt_below();
    // A stop signal that came during the save ends with its own status.
    end_program(exit_status(0));
}

void out_of_memory() { default_fatal_handler(shown(TEXT_NO_MEMORY)); }

}  // namespace kel
