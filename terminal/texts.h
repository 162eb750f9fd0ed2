// Every fixed text of the program, as CP932 bytes, each written once with
// the byte length it must have: `sized` stops the build when a literal
// has another length.
#pragma once

#include <string_view>

#include "terminal/sjis.h"

namespace kel {

void text_has_the_wrong_length();  // never defined: calling it is the compile error

// The text, checked at compile time to be `length` bytes long.
consteval std::string_view sized(std::string_view text, std::size_t length) {
    if (text.size() != length) text_has_the_wrong_length();
    return text;
}

// Shared
inline constexpr std::string_view TEXT_TABLE_INDEX_ERROR = sized("配列要素番号が異常です。"_sj, 24);
inline constexpr std::string_view TEXT_NO_MEMORY = sized("メモリが足りないので実行できません｡"_sj, 35);
inline constexpr std::string_view TEXT_LINE_WIDTH_ZERO = sized("文字列入力の桁数にゼロを指定しました。"_sj, 38);
// Board
inline constexpr std::string_view TEXT_EMPTY_CELL = sized(" □ "_sj, 4);
inline constexpr std::string_view TEXT_FILLED_CELL = sized(" ■ "_sj, 4);
inline constexpr std::string_view TEXT_MARKER_ABOVE = sized("＿"_sj, 2);
inline constexpr std::string_view TEXT_MARKER_BELOW = sized("￣"_sj, 2);
inline constexpr std::string_view TEXT_FULL_WIDTH_SPACE = sized("　"_sj, 2);
inline constexpr std::string_view TEXT_COUNTER_REVERSE = sized("  リバース     回    [                 ]   "_sj, 43);
inline constexpr std::string_view TEXT_COUNTER_TRACE = sized("  トレース     回    [                 ]   "_sj, 43);
inline constexpr std::string_view TEXT_OVER_LIMIT = sized("     ★ 回数オーバー ★   "_sj, 26);
inline constexpr std::string_view TEXT_ZERO_COUNT = sized(" ０ "_sj, 4);
// Data file
inline constexpr std::string_view DATA_FILE_HEADER = sized("※リバース※ 問題データ "_sj, 24);
inline constexpr std::string_view TEXT_LOAD_ERROR = sized("オープンされていないファイルをアクセスしました。"_sj, 48);
inline constexpr std::string_view TEXT_PATH_NOT_FOUND = sized("パス名が誤りです。"_sj, 18);
inline constexpr std::string_view TEXT_TOO_MANY_FILES = sized("ディスク上の総ファイル数が限界です。"_sj, 36);
inline constexpr std::string_view TEXT_CREATE_FAILED = sized("ファイルの生成に異常が有ります。"_sj, 32);
// Records table
inline constexpr std::string_view TEXT_TABLE_EDGE = sized("*------+----+----------*"_sj, 24);
inline constexpr std::string_view TEXT_TABLE_HEADER = sized("| 番号 |記録|問題／名前|"_sj, 24);
inline constexpr std::string_view TEXT_TABLE_RULE = sized("|------|----|----------|"_sj, 24);
inline constexpr std::string_view TEXT_TABLE_EMPTY_LINE = sized("|      |    |          |"_sj, 24);
inline constexpr std::string_view TEXT_NO_RECORD = sized("なし"_sj, 4);
inline constexpr std::string_view TEXT_AVERAGE = sized("ave."_sj, 4);
// Problem entry
inline constexpr std::string_view TEXT_ENTRY_PROMPT = sized("◆問題を入力してください => [          ]   "_sj, 43);
inline constexpr std::string_view TEXT_ERROR_ZERO_AT_END = sized("※エラー※　0を両端には置けません。     "_sj, 40);
inline constexpr std::string_view TEXT_ERROR_REPEATED_DIGIT = sized("※エラー※　同じ数字が２つあります。　　"_sj, 40);
inline constexpr std::string_view TEXT_ERROR_BAD_SEQUENCE = sized("※エラー※　数列が異常です。　　　　　　"_sj, 40);
inline constexpr std::string_view TEXT_ERROR_LIBRARY_FULL = sized("※エラー※　問題データが満杯です。　　　"_sj, 40);
// Main screen and exit
inline constexpr std::string_view TEXT_BOARD_FRAME_LINE = sized("◇―１―２―３―４―５―６―７―８―９―０―◇"_sj, 46);
inline constexpr std::string_view TEXT_BOARD_FRAME_SIDE = sized("｜"_sj, 2);
inline constexpr std::string_view TEXT_STATUS_HINT = sized("[ESC]...終わり        "_sj, 22);
inline constexpr std::string_view TEXT_AGAIN_PROMPT =
    sized("★もう一度しますか？  　　[ENTER]...同じ問題    [↓]...問題をえらぶ  "_sj, 69);
inline constexpr std::string_view TEXT_SAVED_BEFORE = sized("◆ 問題データ数　"_sj, 17);
inline constexpr std::string_view TEXT_SAVED_AFTER = sized("保存しました ◆"_sj, 15);
inline constexpr std::string_view TEXT_GOODBYE = sized("　　　　　　 ◆ またね ◆ 　　　　　"_sj, 36);
// Menus
inline constexpr std::string_view TEXT_MAIN_MENU_PROMPT =
    sized("★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  "_sj, 69);
inline constexpr std::string_view TEXT_PROBLEM_MENU_PROMPT =
    sized("★問題メニュー    [ENTER]...決定    [←],[↑],[↓],[→]...ほかの問題 "_sj, 69);
// Play
inline constexpr std::string_view TEXT_PLAY_PROMPT_1 = sized("★リバース位置（"_sj, 16);
inline constexpr std::string_view TEXT_PLAY_PROMPT_2 = sized("２"_sj, 2);
inline constexpr std::string_view TEXT_PLAY_PROMPT_3 = sized("〜"_sj, 2);
inline constexpr std::string_view TEXT_PLAY_PROMPT_4 = sized("０"_sj, 2);
inline constexpr std::string_view TEXT_PLAY_PROMPT_5 = sized("）をキー入力してください。    ［←］位置［→］  "_sj, 48);
inline constexpr std::string_view TEXT_QUIT_QUESTION =
    sized("★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       "_sj, 74);
// Completion
inline constexpr std::string_view TEXT_CONGRATULATIONS = sized("★ おめでとう ★  "_sj, 18);
inline constexpr std::string_view TEXT_MOVES_SUFFIX = sized("回                 "_sj, 19);
inline constexpr std::string_view TEXT_NEW_RECORD = sized("  新記録！！ "_sj, 13);
inline constexpr std::string_view TEXT_NAME_PROMPT = sized("★スコアに名前を記録します => [          ]"_sj, 42);
inline constexpr std::string_view TEXT_NAME_OVERLINE = sized("￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣"_sj, 42);
inline constexpr std::string_view TEXT_NAME_OVERLINE_ERASE = sized("　　　　　　　　　　　　　　　　　　　　　"_sj, 42);

// Fewest moves after a solve ("/S")
inline constexpr std::string_view TEXT_FEWEST = sized("最短"_sj, 4);
inline constexpr std::string_view TEXT_FEWEST_SUFFIX = sized("回"_sj, 2);
inline constexpr std::string_view TEXT_FEWEST_REACHED = sized("！"_sj, 2);

// The notice while the window is too small
inline constexpr std::string_view TEXT_WINDOW_TOO_SMALL = "画面が小さすぎます"_sj;
inline constexpr std::string_view TEXT_WINDOW_NEED = "必要 "_sj;
inline constexpr std::string_view TEXT_WINDOW_NOW = " / 今 "_sj;

}  // namespace kel
