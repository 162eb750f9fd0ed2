#include "game/completion.h"

#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/play_state.h"
#include "terminal/banner.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

std::string last_record_name;

namespace {

constexpr int BLANK_ROW_WIDTH = 69;
constexpr int PROMPT_ROW = 8;
constexpr int OVERLINE_ROW = 9;
constexpr int STATUS_ROW = 24;
constexpr int LEFT_COLUMN = 5;
constexpr int NAME_FIELD_COLUMN = 36;
constexpr int NEW_RECORD_COLUMN = 32;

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

}  // namespace

void clear_prompt_row() { blank_row(PROMPT_ROW); }

void clear_status_row() { blank_row(STATUS_ROW); }

void complete_problem() {
    clear_prompt_row();
    ring_bell();
    locate(STATUS_ROW, LEFT_COLUMN);
    put_bright_magenta(TEXT_CONGRATULATIONS);
    if (play.over_limit) return;

    // A solve without moves has no full-width count; it shows as the zero of the counter line.
    put_bright_white(play.move_count > 0 ? fw_number_text(play.move_count) : TEXT_ZERO_COUNT);
    put_bright_magenta(TEXT_MOVES_SUFFIX);
    if (is_new_record(play.move_count, record_count())) {
        locate(STATUS_ROW, NEW_RECORD_COLUMN);
        put_bright_on_red(TEXT_NEW_RECORD);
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
    put_bright_magenta(TEXT_NAME_PROMPT);
    locate(OVERLINE_ROW, LEFT_COLUMN);
    put_bright_red(TEXT_NAME_OVERLINE);
    locate(PROMPT_ROW, NAME_FIELD_COLUMN);
    if (!last_record_name.empty()) queue_keys(last_record_name);
    std::string name = without_commas(read_line(static_cast<int>(NAME_WIDTH)));
    set_holder(name);
    assign_text(last_record_name, name, NAME_WIDTH);
    locate(OVERLINE_ROW, LEFT_COLUMN);
    put_text(TEXT_NAME_OVERLINE_ERASE);
}

}  // namespace kel
