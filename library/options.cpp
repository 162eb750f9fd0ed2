/*
 * Turns the command line into either a request answered before play or settings for the game.
 * command_request and unknown_option_text walk the separate arguments up to "--" and judge each by
 * word_request, so they agree on which option comes first. The switches take another path:
 * command_tail makes one CP932 string of the arguments, and english_switch_given and
 * parse_command_line split it with next_word and switch_word. parse_command_line writes to the
 * shared settings and library, while english_switch_given only looks and so can run before it.
 */
#include "library/options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "library/library.h"
#include "library/words.h"
#include "terminal/charset.h"
#include "terminal/escaped_text.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/version.h"

namespace kel {

namespace {

// The switches listed here are typed by hand, not drawn from parse_command_line, so a new switch
// has to be added in both places.
constexpr std::string_view USAGE =
    "Usage: kel [/Ln] [/F] [/O] [/S] [/E]  play\n"
    "       kel --help | -h                this text\n"
    "       kel --version                  the version\n"
    "\n"
    "A number puzzle: reverse the first k bars (k = 2 to 10) until the row reads\n"
    "1 to 10, in as few moves as you can.\n"
    "\n"
    "Switches (capital or small letters; other words are ignored, but an option\n"
    "kel does not know, -x or --word, is refused with exit status 2; -- ends the\n"
    "options):\n"
    "  /Ln  n delay units per second instead of measuring them at start-up\n"
    "  /F   highlights in reverse video; no settle wait after a move\n"
    "  /O   draw a reversal as whole rows at once, without the pause\n"
    "  /S   after a solve, show the fewest moves possible for the problem\n"
    "  /E   the screens in English (also when LC_ALL, LC_MESSAGES or LANG,\n"
    "       the first one set, names en or en_*); Japanese otherwise\n"
    "\n"
    "Keys:\n"
    "  main menu      Enter, or 2-9 and 0: play   Down: problem menu\n"
    "                 N: type in a problem        Esc: save and leave\n"
    "  problem menu   Up Down: move   Left Right: page   Enter: choose   Esc: back\n"
    "  playing        2-9, 0: reverse the first 2 to 9 bars, 0 all ten\n"
    "                 Left Right: cursor   Enter Up Down: reverse at the cursor\n"
    "                 Space: take back   Tab: next move of the record\n"
    "                 Esc: stop (Esc again to confirm)\n"
    "  these three    ?: the screen's keys, in Japanese and English (/E: English)\n"
    "  problem entry  ten digits, 0 to 9 each once, 0 at neither end; Enter\n"
    "  name entry     up to 10 bytes; Enter\n"
    "\n"
    "KEL.DAT in the current directory holds the problems and records: read at\n"
    "start-up, written when you leave through the main menu.\n"
    "\n"
    "Exit status: 0 after leaving; 1 after a fatal error (KEL.DAT unreadable or\n"
    "not writable, TERM=dumb); 2 after an unknown option; 128+n after signal n,\n"
    "the library saved first.\n"
    "NO_COLOR set and not empty: no colours.\n"
    "\n"
    "The manual: kel(6); the solver: kel-solve(6).\n";

constexpr std::string_view VERSION = "kel " KEL_VERSION "\n";

}  // namespace

// "--" is joined in like any other word, so it ends the options for command_request but not the
// switches: in "kel -- /F" the /F still counts.
std::string command_tail(int argc, char** argv, OutputForm form) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        // A UTF-8 character takes at most 4 bytes, so 508 bytes already hold 127 characters or
        // more, enough to fill the tail. The check follows the append, so one long argument can go
        // past 508; the cut to 127 at the end sets the real limit.
        joined += argv[i];
        // Past this no byte can count, whatever the conversion makes of it.
        if (joined.size() >= 4 * COMMAND_TAIL_CAPACITY) break;
    }
    const std::string tail = form == OutputForm::SHIFT_JIS ? joined : utf8_to_cp932(joined);
    return std::string(fit_whole_characters(tail, COMMAND_TAIL_CAPACITY));
}

namespace {

// The exact names are compared first because "--help" and "--version" would also pass the test for
// two dashes. A lone "-" or "-5" is no option and counts as PLAY. "--" itself would come out as
// UNKNOWN_OPTION, so callers must stop at it before asking.
CommandRequest word_request(std::string_view arg) {
    if (arg == "--help" || arg == "-h") return CommandRequest::HELP;
    if (arg == "--version") return CommandRequest::VERSION;
    // Switches start with "/"; a dash and a letter can only be a mistyped
    // option, and so can any word after two dashes.
    const bool dash_letter = arg.size() >= 2 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1]));
    if (arg.starts_with("--") || dash_letter) return CommandRequest::UNKNOWN_OPTION;
    return CommandRequest::PLAY;
}

// "--" ends the options: the words after it are the game's.
bool ends_options(std::string_view arg) { return arg == "--"; }

}  // namespace

// The first word that is not PLAY decides: "/F --version --help" gives VERSION.
CommandRequest command_request(int argc, char** argv) {
    for (int i = 1; i < argc && !ends_options(argv[i]); ++i)
        if (const CommandRequest request = word_request(argv[i]); request != CommandRequest::PLAY) return request;
    return CommandRequest::PLAY;
}

std::string_view usage_text() { return USAGE; }
std::string_view version_text() { return VERSION; }

std::string unknown_option_text(int argc, char** argv) {
    for (int i = 1; i < argc && !ends_options(argv[i]); ++i) {
        const CommandRequest request = word_request(argv[i]);
        if (request == CommandRequest::UNKNOWN_OPTION)
            return "kel: unknown option " + escaped_text(argv[i]) + " (kel --help shows the usage)\n";
        // A help or version request that comes first wins here as in command_request, so "--help
        // -x" gives an empty text.
        if (request != CommandRequest::PLAY) break;
    }
    return {};
}

namespace {

// A word of the command line as a switch: its name, the first two
// characters (a double-byte character counts as one), and the rest.
struct SwitchWord {
    std::string_view name;
    std::string_view rest;
};

// "/L50" splits into "/L" and "50"; a word of one character is all name, with an empty rest.
// Measuring by character keeps a double-byte character from being cut in two.
SwitchWord switch_word(std::string_view word) {
    std::size_t length = char_length(word, 0);
    if (length < word.size()) length += char_length(word, length);
    return {word.substr(0, length), word.substr(length)};
}

bool is_english_switch(std::string_view name) { return name == "/E" || name == "/e"; }

}  // namespace

bool english_switch_given(std::string_view tail) {
    // The tail is this function's own view, so using it up word by word leaves the caller's whole.
    // An empty word marks the end.
    for (std::string_view word = next_word(tail); !word.empty(); word = next_word(tail))
        if (is_english_switch(switch_word(word).name)) return true;
    return false;
}

// Only the two settings /F turns off are put back to their defaults; the others keep their value
// unless a switch sets them. Setting problem_count to 0 leaves no number for is_problem to accept,
// so call this before the library is filled, not after.
void parse_command_line(std::string_view tail) {
    settings.colour_backgrounds = true;
    settings.settle_wait = true;
    library.problem_count = 0;
    for (std::string_view word = next_word(tail); !word.empty(); word = next_word(tail)) {
        // For every switch but /L the rest is ignored, so "/Fast" works as "/F".
        const auto [name, rest] = switch_word(word);
        if (name == "/L" || name == "/l") {
            // Counts past the bound are taken as the bound, and never wrap.
            ParsedNumber count = parse_number(rest);
            // Without a readable number the old value stays. The clamp works on 64 bits before the
            // cast narrows the count: "/L5000000" gives 1000000. When /L is given twice, the later
            // readable count wins.
            if (count.ok)
                settings.units_per_second = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                    count.exact, std::numeric_limits<std::int32_t>::min(), MAX_UNITS_PER_SECOND));
        } else if (name == "/F" || name == "/f") {
            settings.colour_backgrounds = false;
            settings.settle_wait = false;
        } else if (name == "/O" || name == "/o") {
            settings.block_redraw = true;
        } else if (name == "/S" || name == "/s") {
            settings.show_fewest = true;
        } else if (is_english_switch(name)) {
            settings.language = Language::ENGLISH;
        }
    }
}

}  // namespace kel
