// Every fixed text of the program, as CP932 bytes, with the byte length
// each must have. A wrong literal stops the build here; the table test in
// tests/terminal/texts_test.cpp checks the same lengths at run time.
#pragma once

#include <string_view>

#include "terminal/sjis.h"

namespace kel {

// Shared
inline constexpr std::string_view TEXT_TABLE_INDEX_ERROR = "配列要素番号が異常です。"_sj;
inline constexpr std::size_t TEXT_TABLE_INDEX_ERROR_LENGTH = 24;
static_assert(TEXT_TABLE_INDEX_ERROR.size() == TEXT_TABLE_INDEX_ERROR_LENGTH);
inline constexpr std::string_view TEXT_NO_MEMORY = "メモリが足りないので実行できません｡"_sj;
inline constexpr std::size_t TEXT_NO_MEMORY_LENGTH = 35;
static_assert(TEXT_NO_MEMORY.size() == TEXT_NO_MEMORY_LENGTH);
inline constexpr std::string_view TEXT_LINE_WIDTH_ZERO = "文字列入力の桁数にゼロを指定しました。"_sj;
inline constexpr std::size_t TEXT_LINE_WIDTH_ZERO_LENGTH = 38;
static_assert(TEXT_LINE_WIDTH_ZERO.size() == TEXT_LINE_WIDTH_ZERO_LENGTH);
// Board
inline constexpr std::string_view TEXT_EMPTY_CELL = " □ "_sj;
inline constexpr std::size_t TEXT_EMPTY_CELL_LENGTH = 4;
static_assert(TEXT_EMPTY_CELL.size() == TEXT_EMPTY_CELL_LENGTH);
inline constexpr std::string_view TEXT_FILLED_CELL = " ■ "_sj;
inline constexpr std::size_t TEXT_FILLED_CELL_LENGTH = 4;
static_assert(TEXT_FILLED_CELL.size() == TEXT_FILLED_CELL_LENGTH);
inline constexpr std::string_view TEXT_MARKER_ABOVE = "＿"_sj;
inline constexpr std::size_t TEXT_MARKER_ABOVE_LENGTH = 2;
static_assert(TEXT_MARKER_ABOVE.size() == TEXT_MARKER_ABOVE_LENGTH);
inline constexpr std::string_view TEXT_MARKER_BELOW = "￣"_sj;
inline constexpr std::size_t TEXT_MARKER_BELOW_LENGTH = 2;
static_assert(TEXT_MARKER_BELOW.size() == TEXT_MARKER_BELOW_LENGTH);
inline constexpr std::string_view TEXT_FULL_WIDTH_SPACE = "　"_sj;
inline constexpr std::size_t TEXT_FULL_WIDTH_SPACE_LENGTH = 2;
static_assert(TEXT_FULL_WIDTH_SPACE.size() == TEXT_FULL_WIDTH_SPACE_LENGTH);
inline constexpr std::string_view TEXT_COUNTER_REVERSE = "  リバース     回    [                 ]   "_sj;
inline constexpr std::size_t TEXT_COUNTER_REVERSE_LENGTH = 43;
static_assert(TEXT_COUNTER_REVERSE.size() == TEXT_COUNTER_REVERSE_LENGTH);
inline constexpr std::string_view TEXT_COUNTER_TRACE = "  トレース     回    [                 ]   "_sj;
inline constexpr std::size_t TEXT_COUNTER_TRACE_LENGTH = 43;
static_assert(TEXT_COUNTER_TRACE.size() == TEXT_COUNTER_TRACE_LENGTH);
inline constexpr std::string_view TEXT_OVER_LIMIT = "     ★ 回数オーバー ★   "_sj;
inline constexpr std::size_t TEXT_OVER_LIMIT_LENGTH = 26;
static_assert(TEXT_OVER_LIMIT.size() == TEXT_OVER_LIMIT_LENGTH);
inline constexpr std::string_view TEXT_ZERO_COUNT = " ０ "_sj;
inline constexpr std::size_t TEXT_ZERO_COUNT_LENGTH = 4;
static_assert(TEXT_ZERO_COUNT.size() == TEXT_ZERO_COUNT_LENGTH);
// Data file
inline constexpr std::string_view DATA_FILE_HEADER = "※リバース※ 問題データ "_sj;
inline constexpr std::size_t DATA_FILE_HEADER_LENGTH = 24;
static_assert(DATA_FILE_HEADER.size() == DATA_FILE_HEADER_LENGTH);
inline constexpr std::string_view TEXT_LOAD_ERROR = "オープンされていないファイルをアクセスしました。"_sj;
inline constexpr std::size_t TEXT_LOAD_ERROR_LENGTH = 48;
static_assert(TEXT_LOAD_ERROR.size() == TEXT_LOAD_ERROR_LENGTH);
inline constexpr std::string_view TEXT_PATH_NOT_FOUND = "パス名が誤りです。"_sj;
inline constexpr std::size_t TEXT_PATH_NOT_FOUND_LENGTH = 18;
static_assert(TEXT_PATH_NOT_FOUND.size() == TEXT_PATH_NOT_FOUND_LENGTH);
inline constexpr std::string_view TEXT_TOO_MANY_FILES = "ディスク上の総ファイル数が限界です。"_sj;
inline constexpr std::size_t TEXT_TOO_MANY_FILES_LENGTH = 36;
static_assert(TEXT_TOO_MANY_FILES.size() == TEXT_TOO_MANY_FILES_LENGTH);
inline constexpr std::string_view TEXT_CREATE_FAILED = "ファイルの生成に異常が有ります。"_sj;
inline constexpr std::size_t TEXT_CREATE_FAILED_LENGTH = 32;
static_assert(TEXT_CREATE_FAILED.size() == TEXT_CREATE_FAILED_LENGTH);
// Records table
inline constexpr std::string_view TEXT_TABLE_EDGE = "*------+----+----------*"_sj;
inline constexpr std::size_t TEXT_TABLE_EDGE_LENGTH = 24;
static_assert(TEXT_TABLE_EDGE.size() == TEXT_TABLE_EDGE_LENGTH);
inline constexpr std::string_view TEXT_TABLE_HEADER = "| 番号 |記録|問題／名前|"_sj;
inline constexpr std::size_t TEXT_TABLE_HEADER_LENGTH = 24;
static_assert(TEXT_TABLE_HEADER.size() == TEXT_TABLE_HEADER_LENGTH);
inline constexpr std::string_view TEXT_TABLE_RULE = "|------|----|----------|"_sj;
inline constexpr std::size_t TEXT_TABLE_RULE_LENGTH = 24;
static_assert(TEXT_TABLE_RULE.size() == TEXT_TABLE_RULE_LENGTH);
inline constexpr std::string_view TEXT_TABLE_EMPTY_LINE = "|      |    |          |"_sj;
inline constexpr std::size_t TEXT_TABLE_EMPTY_LINE_LENGTH = 24;
static_assert(TEXT_TABLE_EMPTY_LINE.size() == TEXT_TABLE_EMPTY_LINE_LENGTH);
inline constexpr std::string_view TEXT_NO_RECORD = "なし"_sj;
inline constexpr std::size_t TEXT_NO_RECORD_LENGTH = 4;
static_assert(TEXT_NO_RECORD.size() == TEXT_NO_RECORD_LENGTH);
inline constexpr std::string_view TEXT_AVERAGE = "ave."_sj;
inline constexpr std::size_t TEXT_AVERAGE_LENGTH = 4;
static_assert(TEXT_AVERAGE.size() == TEXT_AVERAGE_LENGTH);
// Problem entry
inline constexpr std::string_view TEXT_ENTRY_PROMPT = "◆問題を入力してください => [          ]   "_sj;
inline constexpr std::size_t TEXT_ENTRY_PROMPT_LENGTH = 43;
static_assert(TEXT_ENTRY_PROMPT.size() == TEXT_ENTRY_PROMPT_LENGTH);
inline constexpr std::string_view TEXT_ERROR_ZERO_AT_END = "※エラー※　0を両端には置けません。     "_sj;
inline constexpr std::size_t TEXT_ERROR_ZERO_AT_END_LENGTH = 40;
static_assert(TEXT_ERROR_ZERO_AT_END.size() == TEXT_ERROR_ZERO_AT_END_LENGTH);
inline constexpr std::string_view TEXT_ERROR_REPEATED_DIGIT = "※エラー※　同じ数字が２つあります。　　"_sj;
inline constexpr std::size_t TEXT_ERROR_REPEATED_DIGIT_LENGTH = 40;
static_assert(TEXT_ERROR_REPEATED_DIGIT.size() == TEXT_ERROR_REPEATED_DIGIT_LENGTH);
inline constexpr std::string_view TEXT_ERROR_BAD_SEQUENCE = "※エラー※　数列が異常です。　　　　　　"_sj;
inline constexpr std::size_t TEXT_ERROR_BAD_SEQUENCE_LENGTH = 40;
static_assert(TEXT_ERROR_BAD_SEQUENCE.size() == TEXT_ERROR_BAD_SEQUENCE_LENGTH);
inline constexpr std::string_view TEXT_ERROR_LIBRARY_FULL = "※エラー※　問題データが満杯です。　　　"_sj;
inline constexpr std::size_t TEXT_ERROR_LIBRARY_FULL_LENGTH = 40;
static_assert(TEXT_ERROR_LIBRARY_FULL.size() == TEXT_ERROR_LIBRARY_FULL_LENGTH);
// Main screen and exit
inline constexpr std::string_view TEXT_BOARD_FRAME_LINE = "◇―１―２―３―４―５―６―７―８―９―０―◇"_sj;
inline constexpr std::size_t TEXT_BOARD_FRAME_LINE_LENGTH = 46;
static_assert(TEXT_BOARD_FRAME_LINE.size() == TEXT_BOARD_FRAME_LINE_LENGTH);
inline constexpr std::string_view TEXT_BOARD_FRAME_SIDE = "｜"_sj;
inline constexpr std::size_t TEXT_BOARD_FRAME_SIDE_LENGTH = 2;
static_assert(TEXT_BOARD_FRAME_SIDE.size() == TEXT_BOARD_FRAME_SIDE_LENGTH);
inline constexpr std::string_view TEXT_STATUS_HINT = "[ESC]...終わり        "_sj;
inline constexpr std::size_t TEXT_STATUS_HINT_LENGTH = 22;
static_assert(TEXT_STATUS_HINT.size() == TEXT_STATUS_HINT_LENGTH);
inline constexpr std::string_view TEXT_AGAIN_PROMPT =
    "★もう一度しますか？  　　[ENTER]...同じ問題    [↓]...問題をえらぶ  "_sj;
inline constexpr std::size_t TEXT_AGAIN_PROMPT_LENGTH = 69;
static_assert(TEXT_AGAIN_PROMPT.size() == TEXT_AGAIN_PROMPT_LENGTH);
inline constexpr std::string_view TEXT_SAVED_BEFORE = "◆ 問題データ数　"_sj;
inline constexpr std::size_t TEXT_SAVED_BEFORE_LENGTH = 17;
static_assert(TEXT_SAVED_BEFORE.size() == TEXT_SAVED_BEFORE_LENGTH);
inline constexpr std::string_view TEXT_SAVED_AFTER = "保存しました ◆"_sj;
inline constexpr std::size_t TEXT_SAVED_AFTER_LENGTH = 15;
static_assert(TEXT_SAVED_AFTER.size() == TEXT_SAVED_AFTER_LENGTH);
inline constexpr std::string_view TEXT_GOODBYE = "　　　　　　 ◆ またね ◆ 　　　　　"_sj;
inline constexpr std::size_t TEXT_GOODBYE_LENGTH = 36;
static_assert(TEXT_GOODBYE.size() == TEXT_GOODBYE_LENGTH);
// Menus
inline constexpr std::string_view TEXT_MAIN_MENU_PROMPT =
    "★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  "_sj;
inline constexpr std::size_t TEXT_MAIN_MENU_PROMPT_LENGTH = 69;
static_assert(TEXT_MAIN_MENU_PROMPT.size() == TEXT_MAIN_MENU_PROMPT_LENGTH);
inline constexpr std::string_view TEXT_PROBLEM_MENU_PROMPT =
    "★問題メニュー    [ENTER]...決定    [←],[↑],[↓],[→]...ほかの問題 "_sj;
inline constexpr std::size_t TEXT_PROBLEM_MENU_PROMPT_LENGTH = 69;
static_assert(TEXT_PROBLEM_MENU_PROMPT.size() == TEXT_PROBLEM_MENU_PROMPT_LENGTH);
// Play
inline constexpr std::string_view TEXT_PLAY_PROMPT_1 = "★リバース位置（"_sj;
inline constexpr std::size_t TEXT_PLAY_PROMPT_1_LENGTH = 16;
static_assert(TEXT_PLAY_PROMPT_1.size() == TEXT_PLAY_PROMPT_1_LENGTH);
inline constexpr std::string_view TEXT_PLAY_PROMPT_2 = "２"_sj;
inline constexpr std::size_t TEXT_PLAY_PROMPT_2_LENGTH = 2;
static_assert(TEXT_PLAY_PROMPT_2.size() == TEXT_PLAY_PROMPT_2_LENGTH);
inline constexpr std::string_view TEXT_PLAY_PROMPT_3 = "〜"_sj;
inline constexpr std::size_t TEXT_PLAY_PROMPT_3_LENGTH = 2;
static_assert(TEXT_PLAY_PROMPT_3.size() == TEXT_PLAY_PROMPT_3_LENGTH);
inline constexpr std::string_view TEXT_PLAY_PROMPT_4 = "０"_sj;
inline constexpr std::size_t TEXT_PLAY_PROMPT_4_LENGTH = 2;
static_assert(TEXT_PLAY_PROMPT_4.size() == TEXT_PLAY_PROMPT_4_LENGTH);
inline constexpr std::string_view TEXT_PLAY_PROMPT_5 = "）をキー入力してください。    ［←］位置［→］  "_sj;
inline constexpr std::size_t TEXT_PLAY_PROMPT_5_LENGTH = 48;
static_assert(TEXT_PLAY_PROMPT_5.size() == TEXT_PLAY_PROMPT_5_LENGTH);
inline constexpr std::string_view TEXT_QUIT_QUESTION =
    "★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       "_sj;
inline constexpr std::size_t TEXT_QUIT_QUESTION_LENGTH = 74;
static_assert(TEXT_QUIT_QUESTION.size() == TEXT_QUIT_QUESTION_LENGTH);
// Completion
inline constexpr std::string_view TEXT_CONGRATULATIONS = "★ おめでとう ★  "_sj;
inline constexpr std::size_t TEXT_CONGRATULATIONS_LENGTH = 18;
static_assert(TEXT_CONGRATULATIONS.size() == TEXT_CONGRATULATIONS_LENGTH);
inline constexpr std::string_view TEXT_MOVES_SUFFIX = "回                 "_sj;
inline constexpr std::size_t TEXT_MOVES_SUFFIX_LENGTH = 19;
static_assert(TEXT_MOVES_SUFFIX.size() == TEXT_MOVES_SUFFIX_LENGTH);
inline constexpr std::string_view TEXT_NEW_RECORD = "  新記録！！ "_sj;
inline constexpr std::size_t TEXT_NEW_RECORD_LENGTH = 13;
static_assert(TEXT_NEW_RECORD.size() == TEXT_NEW_RECORD_LENGTH);
inline constexpr std::string_view TEXT_NAME_PROMPT = "★スコアに名前を記録します => [          ]"_sj;
inline constexpr std::size_t TEXT_NAME_PROMPT_LENGTH = 42;
static_assert(TEXT_NAME_PROMPT.size() == TEXT_NAME_PROMPT_LENGTH);
inline constexpr std::string_view TEXT_NAME_OVERLINE = "￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣"_sj;
inline constexpr std::size_t TEXT_NAME_OVERLINE_LENGTH = 42;
static_assert(TEXT_NAME_OVERLINE.size() == TEXT_NAME_OVERLINE_LENGTH);
inline constexpr std::string_view TEXT_NAME_OVERLINE_ERASE = "　　　　　　　　　　　　　　　　　　　　　"_sj;
inline constexpr std::size_t TEXT_NAME_OVERLINE_ERASE_LENGTH = 42;
static_assert(TEXT_NAME_OVERLINE_ERASE.size() == TEXT_NAME_OVERLINE_ERASE_LENGTH);

// The notice while the window is too small
inline constexpr std::string_view TEXT_WINDOW_TOO_SMALL = "画面が小さすぎます"_sj;
inline constexpr std::string_view TEXT_WINDOW_NEED = "必要 "_sj;
inline constexpr std::string_view TEXT_WINDOW_NOW = " / 今 "_sj;

}  // namespace kel
