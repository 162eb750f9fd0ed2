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

// The text, checked at compile time to be at most `length` bytes long.
consteval std::string_view at_most(std::string_view text, std::size_t length) {
    if (text.size() > length) text_has_the_wrong_length();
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
inline constexpr std::string_view TEXT_CANNOT_SAVE_HERE = sized("※注意※　ここには保存できません。　　　"_sj, 40);
inline constexpr std::string_view TEXT_ERROR_LIBRARY_FULL = sized("※エラー※　問題データが満杯です。　　　"_sj, 40);
// Main screen and exit
inline constexpr std::string_view TEXT_BOARD_FRAME_LINE = sized("◇―１―２―３―４―５―６―７―８―９―０―◇"_sj, 46);
inline constexpr std::string_view TEXT_BOARD_FRAME_SIDE = sized("｜"_sj, 2);
inline constexpr std::string_view TEXT_STATUS_HINT = sized("[ESC]...終わり        "_sj, 22);
inline constexpr std::string_view TEXT_AGAIN_PROMPT =
    sized("★もう一度しますか？  　　[ENTER]...同じ問題    [↓]...問題をえらぶ  "_sj, 69);
inline constexpr std::string_view TEXT_SAVED_BEFORE = sized("◆ 問題データ数　"_sj, 17);
inline constexpr std::string_view TEXT_SAVED_AFTER = sized("保存しました ◆"_sj, 15);
inline constexpr std::string_view TEXT_SAVE_WAITING = sized("◆ 他のゲームの保存を待っています ◆"_sj, 36);
inline constexpr std::string_view TEXT_SET_ASIDE = sized("◆ 記録を別のファイルに残しました ◆"_sj, 36);
inline constexpr std::string_view TEXT_NOT_KEPT_BEFORE = sized("◆ 満杯で保存できなかった問題数　"_sj, 33);
inline constexpr std::string_view TEXT_NOT_KEPT_AFTER = sized(" ◆"_sj, 3);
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

// Key help ("?"): a title, then per key its name, what it does in
// Japanese and the same in English, in three columns.
struct KeyHelpLine {
    std::string_view key;       // at most 12 bytes
    std::string_view japanese;  // at most 28 bytes
    std::string_view english;   // at most 34 bytes
};
consteval KeyHelpLine help_line(std::string_view key, std::string_view japanese, std::string_view english) {
    return {at_most(key, 12), at_most(japanese, 28), at_most(english, 34)};
}
inline constexpr std::string_view TEXT_HELP_TITLE = sized("★キーの説明"_sj, 12);
inline constexpr std::string_view TEXT_HELP_MAIN_MENU = sized("メニュー  main menu"_sj, 19);
inline constexpr std::string_view TEXT_HELP_PROBLEM_MENU = sized("問題メニュー  problem menu"_sj, 26);
inline constexpr std::string_view TEXT_HELP_PLAY = sized("プレイ中  while playing"_sj, 23);
inline constexpr std::string_view TEXT_HELP_BACK = sized("何かキーを押すともどります。  Any key goes back."_sj, 48);
inline constexpr std::string_view TEXT_HELP_KEY_HELP = sized("このキーの説明"_sj, 14);
inline constexpr KeyHelpLine HELP_MAIN_MENU[] = {
    help_line("Enter", "ゲームスタート"_sj, "start the game"),
    help_line("2-9, 0", "その位置のリバースで始める"_sj, "start with that reverse"),
    help_line("← →"_sj, "位置カーソルを置いて始める"_sj, "start with the position cursor"),
    help_line("↓"_sj, "問題をえらぶ"_sj, "choose a problem"),
    help_line("N", "問題を入力する"_sj, "type in a problem of your own"),
    help_line("Esc", "保存して終わる"_sj, "save and leave"),
    help_line("?", TEXT_HELP_KEY_HELP, "this help"),
};
inline constexpr KeyHelpLine HELP_PROBLEM_MENU[] = {
    help_line("↑ ↓"_sj, "問題を選ぶ"_sj, "move over the list"),
    help_line("← →"_sj, "前のページ・次のページ"_sj, "newer page, older page"),
    help_line("Enter", "この問題に決める"_sj, "choose this problem"),
    help_line("Esc", "メニューにもどる"_sj, "back, nothing chosen"),
    help_line("?", TEXT_HELP_KEY_HELP, "this help"),
};
inline constexpr KeyHelpLine HELP_PLAY[] = {
    help_line("2-9, 0", "先頭からその位置までリバース"_sj, "reverse the first 2 to 9, 0: all"),
    help_line("同じ数字"_sj, "直前の手を取り消す"_sj, "the same position again: take back"),
    help_line("← →"_sj, "位置カーソルを動かす"_sj, "move the position cursor"),
    help_line("Enter ↑ ↓"_sj, "カーソルの位置でリバース"_sj, "reverse at the cursor"),
    help_line("Space", "一手もどす"_sj, "take the newest move back"),
    help_line("Tab", "記録を一手ずつ（トレース）"_sj, "replay the record, move by move"),
    help_line("Esc Esc", "とちゅうでやめる"_sj, "stop the play (Esc twice)"),
    help_line("?", TEXT_HELP_KEY_HELP, "this help"),
};

// Fewest moves after a solve ("/S")
inline constexpr std::string_view TEXT_FEWEST = sized("最短"_sj, 4);
inline constexpr std::string_view TEXT_FEWEST_SUFFIX = sized("回"_sj, 2);
inline constexpr std::string_view TEXT_FEWEST_REACHED = sized("！"_sj, 2);

// The notice while the window is too small
inline constexpr std::string_view TEXT_WINDOW_TOO_SMALL = "画面が小さすぎます"_sj;
inline constexpr std::string_view TEXT_WINDOW_NEED = "必要 "_sj;
inline constexpr std::string_view TEXT_WINDOW_NOW = " / 今 "_sj;

}  // namespace kel
