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
#include "game/way_out.h"
#include "library/data_file.h"
#include "library/library.h"
#include "library/options.h"
#include "library/records_table.h"
#include "library/shared_data_file.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/banner.h"
#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/fatal.h"
#include "terminal/keyboard.h"
#include "terminal/language.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/settings.h"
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
    locate(BOARD_TOP_ROW, BOARD_LEFT_COLUMN);
    put_bright_yellow(FRAME_LINE);
    for (int row = BOARD_TOP_ROW + 1; row < BOARD_BOTTOM_ROW; ++row) {
        locate(row, BOARD_LEFT_COLUMN);
        put_bright_yellow(TEXT_BOARD_FRAME_SIDE);
        locate(row, BOARD_RIGHT_COLUMN);
        put_bright_yellow(TEXT_BOARD_FRAME_SIDE);
    }
    locate(BOARD_BOTTOM_ROW, BOARD_LEFT_COLUMN);
    put_bright_yellow(FRAME_LINE);
}

namespace {

void start_up(int argc, char** argv) {
    clear_screen();
    display_style = DisplayStyle::PLAIN;
    draw_mirror_banner();
    parse_command_line(command_tail(argc, argv, output_form()));
    if (settings.units_per_second == 0) calibrate_delay();
    else pause_second();
    if (LoadResult loaded = load_library(); loaded != LoadResult::OK) raise_fatal(load_error_text(loaded));
    note_library_loaded();
    title_sequence();
    // Told now, not after all the play: the records of this run cannot be
    // saved here.
    if (save_sure_to_fail()) {
        locate(STATUS_ROW, LEFT_COLUMN);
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
    locate(PROMPT_ROW, LEFT_COLUMN);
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

// GNU screen names its session in STY (tmux sets TMUX, and passes the
// cursor's colour on by itself).
bool inside_gnu_screen() { return std::getenv("STY") != nullptr && std::getenv("TMUX") == nullptr; }

}  // namespace

int run_game(int argc, char** argv) {
    // Answered before the terminal or KEL.DAT is touched.
    switch (command_request(argc, argv)) {
        case CommandRequest::HELP:
            return print_and_end(stdout, std::string(usage_text()) + library_in_use_text(), 0);
        case CommandRequest::VERSION:
            return print_and_end(stdout, std::string(version_text()) + library_in_use_text(), 0);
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
    settings.inside_gnu_screen = inside_gnu_screen();
    std::set_new_handler(out_of_memory);
    // A closed output must show up as a failed write, not end the program
    // before the library is saved.
    std::signal(SIGPIPE, SIG_IGN);
    set_output_form(output_form_from_locale());
    // Known before the first screen: the window's notice has words.
    settings.language = english_switch_given(command_tail(argc, argv, output_form())) ? Language::ENGLISH
                                                                                       : language_from_environment();
    terminal_start();
    install_way_out();
    // In a window too small for the screen the notice comes first.
    keep_window_usable();
    seed_random(static_cast<std::uint32_t>(std::time(nullptr)) ^ static_cast<std::uint32_t>(getpid()));
    start_up(argc, argv);
    for (;;) main_loop_cycle();
}

}  // namespace kel
