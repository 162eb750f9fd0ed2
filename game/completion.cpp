#include "game/completion.h"

#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/play_state.h"
#include "solver/arrangement.h"
#include "solver/search.h"
#include "terminal/banner.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

std::string last_record_name;

namespace {

constexpr int BLANK_ROW_WIDTH = 69;
constexpr int NAME_FIELD_COLUMN = 36;
constexpr int NEW_RECORD_COLUMN = 32;
// The fewest moves stand between the new-record mark (or the over message)
// and the statistics, in columns that the counter line does not cover:
// they are taken away once the again prompt has its key.
constexpr int FEWEST_COLUMN = 46;
constexpr int FEWEST_REACHED_COLUMN = 45;  // its "！" needs a column more
constexpr std::size_t FEWEST_AREA_WIDTH = 12;

void blank_row(int row) {
    locate(row, LEFT_COLUMN);
    put_text(std::string(BLANK_ROW_WIDTH, ' '));
}

// The holder is stored in a comma-separated line of the data file, where a
// "," would end the field early. It becomes "." (the same single column),
// so the rest of the name keeps its place; every other character,
// double-byte ones included, is kept.
std::string without_commas(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t len = char_length(name, i);
        if (len == 1 && name[i] == ',') out.push_back('.');
        else out.append(name.substr(i, len));
        i += len;
    }
    return out;
}

bool is_new_record(int moves, int record) {
    // No moves at all (a solved arrangement from a hand-edited data file)
    // is no record: 0 stands for "none".
    return !play.over_limit && moves > 0 && (record == 0 || moves < record);
}

// A count of moves in full-width digits, four columns.
std::string_view count_text(int moves) { return moves > 0 ? fw_number_text(moves) : shown(TEXT_ZERO_COUNT); }

// The fewest moves possible for the current problem (the solver takes
// microseconds), and whether the play took no more; nothing for digits
// that are no arrangement.
void draw_fewest_moves() {
    const ParsedArrangement parsed = parse_arrangement(library.problems[library.current_problem].digits);
    if (parsed.fault != ArrangementFault::NONE) return;
    const int fewest = solve_arrangement(parsed.row).moves;
    const bool reached = !play.over_limit && play.move_count == fewest;
    locate(STATUS_ROW, reached ? FEWEST_REACHED_COLUMN : FEWEST_COLUMN);
    const auto put_label = reached ? put_bright_yellow : put_bright_cyan;
    put_label(shown(TEXT_FEWEST));
    put_bright_white(count_text(fewest));
    put_label(shown(TEXT_FEWEST_SUFFIX));
    if (reached) put_label(shown(TEXT_FEWEST_REACHED));
}

}  // namespace

void clear_prompt_row() { blank_row(PROMPT_ROW); }

void clear_status_row() { blank_row(STATUS_ROW); }

void clear_fewest_moves() {
    if (!settings.show_fewest) return;
    locate(STATUS_ROW, FEWEST_REACHED_COLUMN);
    put_text(std::string(FEWEST_AREA_WIDTH, ' '));
}

void complete_problem() {
    clear_prompt_row();
    ring_bell();
    locate(STATUS_ROW, LEFT_COLUMN);
    put_bright_magenta(shown(TEXT_CONGRATULATIONS));
    if (play.over_limit) {
        if (settings.show_fewest) draw_fewest_moves();  // right of the over message
        return;
    }

    // A solve without moves has no full-width count; it shows as the zero of the counter line.
    put_bright_white(count_text(play.move_count));
    put_bright_magenta(shown(TEXT_MOVES_SUFFIX));
    if (settings.show_fewest) draw_fewest_moves();
    if (is_new_record(play.move_count, record_count())) {
        locate(STATUS_ROW, NEW_RECORD_COLUMN);
        put_bright_on_red(shown(TEXT_NEW_RECORD));
        display_style = DisplayStyle::HIGHLIGHT;
        draw_title_banner();
        set_record(play.move_count, play.history);
        enter_record_name();
        display_style = DisplayStyle::PLAIN;
        draw_title_banner();
    }
    draw_current_line();
    menu_cursor_problem = page_top;
    draw_list_page();
}

void enter_record_name() {
    locate(PROMPT_ROW, LEFT_COLUMN);
    put_bright_magenta(shown(TEXT_NAME_PROMPT));
    locate(UNDER_PROMPT_ROW, LEFT_COLUMN);
    put_bright_red(shown(TEXT_NAME_OVERLINE));
    locate(PROMPT_ROW, NAME_FIELD_COLUMN);
    if (!last_record_name.empty()) queue_keys(last_record_name);
    std::string name = without_commas(read_line(static_cast<int>(NAME_WIDTH)));
    set_holder(name);
    assign_text(last_record_name, name, NAME_WIDTH);
    locate(UNDER_PROMPT_ROW, LEFT_COLUMN);
    put_text(shown(TEXT_NAME_OVERLINE_ERASE));
}

}  // namespace kel
