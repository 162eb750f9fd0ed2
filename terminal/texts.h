// Every fixed text of the program, as CP932 bytes, each written once with
// the byte length it must have. A text of the screen comes in Japanese and
// in English, both of its field's length: `sized` stops the build when
// either has another length, or when the English holds a character that
// is not ASCII or one of the ornaments both languages draw.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/settings.h"
#include "terminal/sjis.h"

namespace kel {

void text_has_the_wrong_length();              // never defined: calling it is the compile error
void english_text_has_a_japanese_character();  // never defined: calling it is the compile error

// A text of the screen in both languages.
struct Text {
    std::string_view japanese;
    std::string_view english;
};

// The form of `text` in the language of this run.
inline std::string_view shown(const Text& text) {
    return settings.language == Language::ENGLISH ? text.english : text.japanese;
}

// The two-byte characters an English text may hold: the ornaments that
// frame the words in both languages (stars, diamonds, the reference mark,
// blocks, the dash and the arrows of the keys).
inline constexpr std::uint16_t ENGLISH_ORNAMENTS[] = {
    0x819A,  // ★
    0x819E,  // ◇
    0x819F,  // ◆
    0x81A0,  // □
    0x81A1,  // ■
    0x81A6,  // ※
    0x815C,  // ―
    0x81A8,  // →
    0x81A9,  // ←
    0x81AA,  // ↑
    0x81AB,  // ↓
};

// Only printable ASCII and the ornaments.
consteval bool is_english(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F) continue;
        if (i + 1 >= text.size()) return false;
        const auto code = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1]));
        bool ornament = false;
        for (std::uint16_t o : ENGLISH_ORNAMENTS) ornament = ornament || o == code;
        if (!ornament) return false;
        ++i;
    }
    return true;
}

// A text checked at compile time: the Japanese and the English are each
// `length` bytes long, and the English is English.
consteval Text sized(std::string_view japanese, std::string_view english, std::size_t length) {
    if (japanese.size() != length || english.size() != length) text_has_the_wrong_length();
    if (!is_english(english)) english_text_has_a_japanese_character();
    return {japanese, english};
}

// A text that is the same in both languages (the board's cells and frame,
// the table's rules, the data file's header), checked to be `length`
// bytes long. Words never take this form.
consteval std::string_view one_form(std::string_view text, std::size_t length) {
    if (text.size() != length) text_has_the_wrong_length();
    return text;
}

// The text, checked at compile time to be at most `length` bytes long.
consteval std::string_view at_most(std::string_view text, std::size_t length) {
    if (text.size() > length) text_has_the_wrong_length();
    return text;
}

// Each Japanese text above its English, so the two are read together.
// clang-format off
// Shared
inline constexpr Text TEXT_TABLE_INDEX_ERROR =
    sized("配列要素番号が異常です。"_sj,
          "A table index is wrong. "_sj, 24);
inline constexpr Text TEXT_NO_MEMORY =
    sized("メモリが足りないので実行できません｡"_sj,
          "Not enough memory to run.          "_sj, 35);
inline constexpr Text TEXT_LINE_WIDTH_ZERO =
    sized("文字列入力の桁数にゼロを指定しました。"_sj,
          "A line input was given a width of 0.  "_sj, 38);
// Board
inline constexpr std::string_view TEXT_EMPTY_CELL = one_form(" □ "_sj, 4);
inline constexpr std::string_view TEXT_FILLED_CELL = one_form(" ■ "_sj, 4);
inline constexpr std::string_view TEXT_MARKER_ABOVE = one_form("＿"_sj, 2);
inline constexpr std::string_view TEXT_MARKER_BELOW = one_form("￣"_sj, 2);
inline constexpr std::string_view TEXT_FULL_WIDTH_SPACE = one_form("　"_sj, 2);
inline constexpr Text TEXT_COUNTER_REVERSE =
    sized("  リバース     回    [                 ]   "_sj,
          "  Moves              [                 ]   "_sj, 43);
inline constexpr Text TEXT_COUNTER_TRACE =
    sized("  トレース     回    [                 ]   "_sj,
          "  Trace              [                 ]   "_sj, 43);
inline constexpr Text TEXT_OVER_LIMIT =
    sized("     ★ 回数オーバー ★   "_sj,
          "     ★ Too many moves ★ "_sj, 26);
inline constexpr Text TEXT_ZERO_COUNT =
    sized(" ０ "_sj,
          "  0 "_sj, 4);
// Data file
inline constexpr std::string_view DATA_FILE_HEADER = one_form("※リバース※ 問題データ "_sj, 24);
inline constexpr Text TEXT_LOAD_ERROR =
    sized("オープンされていないファイルをアクセスしました。"_sj,
          "KEL.DAT could not be read.                      "_sj, 48);
inline constexpr Text TEXT_PATH_NOT_FOUND =
    sized("パス名が誤りです。"_sj,
          "The path is wrong."_sj, 18);
inline constexpr Text TEXT_TOO_MANY_FILES =
    sized("ディスク上の総ファイル数が限界です。"_sj,
          "Too many files are open.            "_sj, 36);
inline constexpr Text TEXT_CREATE_FAILED =
    sized("ファイルの生成に異常が有ります。"_sj,
          "KEL.DAT could not be written.   "_sj, 32);
// Records table
inline constexpr std::string_view TEXT_TABLE_EDGE = one_form("*------+----+----------*"_sj, 24);
inline constexpr Text TEXT_TABLE_HEADER =
    sized("| 番号 |記録|問題／名前|"_sj,
          "|  No. |Best|Prob./Name|"_sj, 24);
inline constexpr std::string_view TEXT_TABLE_RULE = one_form("|------|----|----------|"_sj, 24);
inline constexpr std::string_view TEXT_TABLE_EMPTY_LINE = one_form("|      |    |          |"_sj, 24);
inline constexpr Text TEXT_NO_RECORD =
    sized("なし"_sj,
          "none"_sj, 4);
inline constexpr Text TEXT_AVERAGE =
    sized("ave."_sj,
          "ave."_sj, 4);
// Problem entry
inline constexpr Text TEXT_ENTRY_PROMPT =
    sized("◆問題を入力してください => [          ]   "_sj,
          "◆Type in a problem      => [          ]   "_sj, 43);
inline constexpr Text TEXT_ERROR_ZERO_AT_END =
    sized("※エラー※　0を両端には置けません。     "_sj,
          "※ Error ※ 0 cannot be at either end.  "_sj, 40);
inline constexpr Text TEXT_ERROR_REPEATED_DIGIT =
    sized("※エラー※　同じ数字が２つあります。　　"_sj,
          "※ Error ※ A digit appears twice.      "_sj, 40);
inline constexpr Text TEXT_ERROR_BAD_SEQUENCE =
    sized("※エラー※　数列が異常です。　　　　　　"_sj,
          "※ Error ※ That is not ten digits.     "_sj, 40);
inline constexpr Text TEXT_CANNOT_SAVE_HERE =
    sized("※注意※　ここには保存できません。　　　"_sj,
          "※ Note ※ Records cannot be saved here."_sj, 40);
inline constexpr Text TEXT_ERROR_LIBRARY_FULL =
    sized("※エラー※　問題データが満杯です。　　　"_sj,
          "※ Error ※ The library is full.        "_sj, 40);
// Main screen and exit
inline constexpr std::string_view TEXT_BOARD_FRAME_LINE = one_form("◇―１―２―３―４―５―６―７―８―９―０―◇"_sj, 46);
inline constexpr std::string_view TEXT_BOARD_FRAME_SIDE = one_form("｜"_sj, 2);
inline constexpr Text TEXT_STATUS_HINT =
    sized("[ESC]...終わり        "_sj,
          "[ESC]...Quit          "_sj, 22);
inline constexpr Text TEXT_AGAIN_PROMPT =
    sized("★もう一度しますか？  　　[ENTER]...同じ問題    [↓]...問題をえらぶ  "_sj,
          "★Play again?             [ENTER]...Retry       [↓]...Pick a problem"_sj, 69);
inline constexpr Text TEXT_SAVED_BEFORE =
    sized("◆ 問題データ数　"_sj,
          "◆ Problems saved"_sj, 17);
inline constexpr Text TEXT_SAVED_AFTER =
    sized("保存しました ◆"_sj,
          "◆             "_sj, 15);
inline constexpr Text TEXT_SAVE_WAITING =
    sized("◆ 他のゲームの保存を待っています ◆"_sj,
          "◆ Another game is saving... ◆     "_sj, 36);
inline constexpr Text TEXT_SET_ASIDE =
    sized("◆ 記録を別のファイルに残しました ◆"_sj,
          "◆ Records put in a separate file ◆"_sj, 36);
inline constexpr Text TEXT_NOT_KEPT_BEFORE =
    sized("◆ 満杯で保存できなかった問題数　"_sj,
          "◆ Not saved, the file was full: "_sj, 33);
inline constexpr Text TEXT_NOT_KEPT_AFTER =
    sized(" ◆"_sj,
          " ◆"_sj, 3);
inline constexpr Text TEXT_GOODBYE =
    sized("　　　　　　 ◆ またね ◆ 　　　　　"_sj,
          "             ◆ See you! ◆         "_sj, 36);
// Menus
inline constexpr Text TEXT_MAIN_MENU_PROMPT =
    sized("★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  "_sj,
          "★Menu            [ENTER]...Start the game      [↓]...Pick a problem"_sj, 69);
inline constexpr Text TEXT_PROBLEM_MENU_PROMPT =
    sized("★問題メニュー    [ENTER]...決定    [←],[↑],[↓],[→]...ほかの問題 "_sj,
          "★Problem menu    [ENTER]...Choose  [←],[↑],[↓],[→]...Browse     "_sj, 69);
// Play
inline constexpr Text TEXT_PLAY_PROMPT_1 =
    sized("★リバース位置（"_sj,
          "★Reverse: keys "_sj, 16);
inline constexpr Text TEXT_PLAY_PROMPT_2 =
    sized("２"_sj,
          "2 "_sj, 2);
inline constexpr Text TEXT_PLAY_PROMPT_3 =
    sized("〜"_sj,
          "to"_sj, 2);
inline constexpr Text TEXT_PLAY_PROMPT_4 =
    sized("０"_sj,
          " 0"_sj, 2);
inline constexpr Text TEXT_PLAY_PROMPT_5 =
    sized("）をキー入力してください。    ［←］位置［→］  "_sj,
          " (0 for all ten)              [←] cursor [→]  "_sj, 48);
inline constexpr Text TEXT_QUIT_QUESTION =
    sized("★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       "_sj,
          "★Stop this play?                [ESC]...Stop      [ENTER]...Go on        "_sj, 74);
// Completion
inline constexpr Text TEXT_CONGRATULATIONS =
    sized("★ おめでとう ★  "_sj,
          "★ Well done! ★  "_sj, 18);
inline constexpr Text TEXT_MOVES_SUFFIX =
    sized("回                 "_sj,
          "moves              "_sj, 19);
inline constexpr Text TEXT_NEW_RECORD =
    sized("  新記録！！ "_sj,
          "  New record!"_sj, 13);
inline constexpr Text TEXT_NAME_PROMPT =
    sized("★スコアに名前を記録します => [          ]"_sj,
          "★Your name for the record => [          ]"_sj, 42);
inline constexpr Text TEXT_NAME_OVERLINE =
    sized("￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣"_sj,
          "------------------------------------------"_sj, 42);
inline constexpr Text TEXT_NAME_OVERLINE_ERASE =
    sized("　　　　　　　　　　　　　　　　　　　　　"_sj,
          "                                          "_sj, 42);

// Key help ("?"): a title, then per key its name, what it does in
// Japanese and the same in English, in three columns; the English screen
// shows the key's English name and the English alone.
struct KeyHelpLine {
    std::string_view key;          // at most 12 bytes
    std::string_view english_key;  // at most 12 bytes
    std::string_view japanese;     // at most 28 bytes
    std::string_view english;      // at most 34 bytes
};
consteval KeyHelpLine help_line(std::string_view key, std::string_view english_key, std::string_view japanese,
                                std::string_view english) {
    if (!is_english(english_key) || !is_english(english)) english_text_has_a_japanese_character();
    return {at_most(key, 12), at_most(english_key, 12), at_most(japanese, 28), at_most(english, 34)};
}
// A key whose name is the same in both languages.
consteval KeyHelpLine help_line(std::string_view key, std::string_view japanese, std::string_view english) {
    return help_line(key, key, japanese, english);
}
inline constexpr Text TEXT_HELP_TITLE =
    sized("★キーの説明"_sj,
          "★Key help  "_sj, 12);
inline constexpr Text TEXT_HELP_MAIN_MENU =
    sized("メニュー  main menu"_sj,
          "Main menu          "_sj, 19);
inline constexpr Text TEXT_HELP_PROBLEM_MENU =
    sized("問題メニュー  problem menu"_sj,
          "Problem menu              "_sj, 26);
inline constexpr Text TEXT_HELP_PLAY =
    sized("プレイ中  while playing"_sj,
          "While playing          "_sj, 23);
inline constexpr Text TEXT_HELP_BACK =
    sized("何かキーを押すともどります。  Any key goes back."_sj,
          "Press any key to go back.                       "_sj, 48);
inline constexpr std::string_view TEXT_HELP_KEY_HELP = one_form("このキーの説明"_sj, 14);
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
    help_line("同じ数字"_sj, "Same key", "直前の手を取り消す"_sj, "the same position again: take back"),
    help_line("← →"_sj, "位置カーソルを動かす"_sj, "move the position cursor"),
    help_line("Enter ↑ ↓"_sj, "カーソルの位置でリバース"_sj, "reverse at the cursor"),
    help_line("Space", "一手もどす"_sj, "take the newest move back"),
    help_line("Tab", "記録を一手ずつ（トレース）"_sj, "replay the record, move by move"),
    help_line("Esc Esc", "とちゅうでやめる"_sj, "stop the play (Esc twice)"),
    help_line("?", TEXT_HELP_KEY_HELP, "this help"),
};

// Fewest moves after a solve ("/S")
inline constexpr Text TEXT_FEWEST =
    sized("最短"_sj,
          "Min:"_sj, 4);
inline constexpr Text TEXT_FEWEST_SUFFIX =
    sized("回"_sj,
          "  "_sj, 2);
inline constexpr Text TEXT_FEWEST_REACHED =
    sized("！"_sj,
          "OK"_sj, 2);

// The notice while the window is too small: the Japanese screen shows it
// in both languages, the English one in English alone.
inline constexpr std::string_view TEXT_WINDOW_TOO_SMALL = "画面が小さすぎます"_sj;
inline constexpr std::string_view TEXT_WINDOW_NEED = "必要 "_sj;
inline constexpr std::string_view TEXT_WINDOW_NOW = " / 今 "_sj;
inline constexpr std::string_view TEXT_WINDOW_TOO_SMALL_ENGLISH = "Window too small";

// clang-format on

}  // namespace kel
