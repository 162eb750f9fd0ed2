#include "game/main_loop.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "game/completion.h"
#include "game/menus.h"
#include "game/play.h"
#include "library/data_file.h"
#include "library/library.h"
#include "library/options.h"
#include "library/records_table.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/banner.h"
#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/fatal.h"
#include "terminal/keyboard.h"
#include "terminal/language.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/stop_signals.h"
#include "terminal/terminal_session.h"
#include "terminal/texts.h"
#include "terminal/timing.h"
#include "terminal/window.h"

namespace kel {

void title_sequence() {
    display_style = DisplayStyle::HIGHLIGHT;
    draw_mirror_banner();
    pause_second();
    display_style = DisplayStyle::PLAIN;
    draw_title_banner();
}

void draw_board_frame() {
    constexpr auto FRAME_LINE = TEXT_BOARD_FRAME_LINE;
    locate(10, 3);
    put_bright_yellow(FRAME_LINE);
    for (int row = 11; row <= 21; ++row) {
        locate(row, 3);
        put_bright_yellow(TEXT_BOARD_FRAME_SIDE);
        locate(row, 47);
        put_bright_yellow(TEXT_BOARD_FRAME_SIDE);
    }
    locate(22, 3);
    put_bright_yellow(FRAME_LINE);
}

void end_program(int exit_code) {
    terminal_restore();
    std::exit(exit_code);
}

namespace {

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
    locate(13, 26);
    put_bright_yellow(shown(TEXT_SAVE_WAITING));
    console_flush();
}

}  // namespace

void draw_exit_screen() {
    locate(10, 33);
    put_text(title_text());
    locate(13, 26);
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
        locate(15, 26);
        put_bright_red(shown(TEXT_NOT_KEPT_BEFORE));
        put_text(problem_number_text(problems_not_kept()));
        put_bright_red(shown(TEXT_NOT_KEPT_AFTER));
    }
}

void exit_program() {
    clear_screen();
    SaveResult saved = save_library();
    if (saved != SaveResult::OK) report_save_failure(saved);
    draw_exit_screen();
    place_prompt_below();
    end_program(0);
}

namespace {

// The terminal went away, input ended, or a stop signal came from outside:
// the records of the run are saved exactly as leaving through the main menu
// would save them, instead of being lost. Runs in normal code (from the key
// wait), never inside a signal handler.
// True once the library has been read: a stop before that must not write
// an empty library over the file.
bool library_loaded = false;

int signal_of(StopReason reason) {
    switch (reason) {
        case StopReason::HANGUP: return SIGHUP;
        case StopReason::TERMINATE: return SIGTERM;
        case StopReason::INTERRUPT: return SIGINT;
        case StopReason::QUIT: return SIGQUIT;
        default: return 0;
    }
}

void save_and_stop(StopReason reason) {
    int signal_number = signal_of(reason);
    if (!library_loaded) {
        place_prompt_below();
        end_program(signal_number != 0 ? 128 + signal_number : 1);
    }
    // End of input: the same leave-taking as Esc at the main menu.
    if (signal_number == 0) exit_program();
    SaveResult saved = save_library();
    if (saved != SaveResult::OK) report_save_failure(saved);
    place_prompt_below();
    end_program(128 + signal_number);
}

void out_of_memory() { default_fatal_handler(shown(TEXT_NO_MEMORY)); }

void start_up(int argc, char** argv) {
    clear_screen();
    display_style = DisplayStyle::PLAIN;
    draw_mirror_banner();
    parse_command_line(command_tail(argc, argv, output_form()));
    if (settings.units_per_second == 0) calibrate_delay();
    else pause_second();
    if (LoadResult loaded = load_library(); loaded != LoadResult::OK) raise_fatal(load_error_text(loaded));
    library_loaded = true;
    title_sequence();
    // Told now, not after all the play: the records of this run cannot be
    // saved here.
    if (save_sure_to_fail()) {
        locate(24, 5);
        put_bright_yellow(shown(TEXT_CANNOT_SAVE_HERE));
        pause_second();
    }
    draw_board_frame();
    draw_records_frame();
    append_new_problem();
    refresh_library_view();
    drain_keys();
}

void main_loop_cycle() {
    display_style = DisplayStyle::PLAIN;
    draw_title_banner();
    draw_status_line();
    main_menu();
    const PlayEnd end = play_problem();
    load_current_problem();
    if (play.cursor != 0) {
        display_style = DisplayStyle::PLAIN;
        draw_position_label(play.cursor);
    }
    if (play.last_position != 0) erase_move_markers(play.last_position);
    if (end == PlayEnd::STOPPED) {
        ensure_open_problem();
        return;
    }
    complete_problem();
    locate(8, 5);
    put_bright_yellow(shown(TEXT_AGAIN_PROMPT));
    drain_keys();
    const KeyCode key = next_key();
    push_back_key(key);
    clear_fewest_moves();
    if (key == KEY_ENTER) redraw_board();
    else ensure_open_problem();
}

}  // namespace

namespace {

// A text for standard output or standard error, outside the screen: exit
// code 0 when it was written, 1 when it could not be.
int print_and_end(std::FILE* stream, std::string_view text, int exit_code) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) != 0 || !written) return 1;
    return exit_code;
}

// A terminal that cannot place the cursor shows nothing of the game but
// its escape codes.
bool terminal_unusable() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && term != nullptr && std::string_view(term) == "dumb";
}

bool no_colour_requested() {
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour != nullptr && no_colour[0] != '\0';
}

}  // namespace

int run_game(int argc, char** argv) {
    // Answered before the terminal or KEL.DAT is touched.
    switch (command_request(argc, argv)) {
        case CommandRequest::HELP: return print_and_end(stdout, usage_text(), 0);
        case CommandRequest::VERSION: return print_and_end(stdout, version_text(), 0);
        case CommandRequest::UNKNOWN_OPTION: return print_and_end(stderr, unknown_option_text(argc, argv), 2);
        case CommandRequest::PLAY: break;
    }
    if (terminal_unusable())
        return print_and_end(stderr, "kel: TERM=dumb cannot place the cursor; run kel in a terminal such as xterm\n",
                             1);
    // Every text on the screen goes through the conversion: without it
    // there would be nothing but question marks.
    if (!charset_start())
        return print_and_end(stderr, "kel: the character conversion (iconv, CP932) cannot be set up\n", 1);
    settings.without_colours = no_colour_requested();
    std::set_new_handler(out_of_memory);
    // A closed output must show up as a failed write, not end the program
    // before the library is saved.
    std::signal(SIGPIPE, SIG_IGN);
    set_output_form(output_form_from_locale());
    // Known before the first screen: the window's notice has words.
    settings.language = english_switch_given(command_tail(argc, argv, output_form())) ? Language::ENGLISH
                                                                                       : language_from_environment();
    terminal_start();
    set_stop_handler(save_and_stop);
    set_save_wait_notice(show_save_waiting);
    set_fatal_handler(fatal_error);
    // In a window too small for the screen the notice comes first.
    keep_window_usable();
    seed_random(static_cast<std::uint32_t>(std::time(nullptr)) ^ static_cast<std::uint32_t>(getpid()));
    start_up(argc, argv);
    for (;;) main_loop_cycle();
}

}  // namespace kel
