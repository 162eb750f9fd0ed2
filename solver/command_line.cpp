#include "solver/command_line.h"

#include <cerrno>
#include <cstring>

#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/library_report.h"
#include "solver/search.h"
#include "solver/typed_text.h"
#include "terminal/version.h"

namespace kel {

namespace {

constexpr std::string_view USAGE =
    "usage: kel-solve [-e] [--] ARRANGEMENT|-...  fewest moves, a shortest move text\n"
    "       kel-solve --census                    arrangements per number of moves\n"
    "       kel-solve --library [FILE]            the records of KEL.DAT (or FILE),\n"
    "                                             each replayed, against the fewest\n"
    "       kel-solve --help | -h                 this text\n"
    "       kel-solve --version                   the version\n"
    "  -e, --echo  start each answer line with its arrangement and a space\n"
    "An arrangement is a problem as the game writes it: the digits 1 to 9, and 0\n"
    "for 10, each once, such as 6482019375 (full-width digits too). A move text\n"
    "names each move's position, 0 for position 10. \"-\" reads arrangements from\n"
    "standard input, one a line; blanks and tabs around a row and blank lines are\n"
    "skipped. Output: one line per arrangement, the number of moves, a space and\n"
    "the move text (0 alone when solved). Bad input: a line on standard error,\n"
    "exit status 2. --library: exit status 1 when a record cannot be right.\n"
    "See kel-solve(6).\n";

constexpr std::string_view VERSION = "kel-solve " KEL_VERSION "\n";

// Bytes of a row from standard input kept past its leading blanks; a row
// with more is refused by its length alone.
constexpr std::size_t ROW_CAPACITY = 4096;
// A bad row longer than this is not repeated in its error line.
constexpr std::size_t SHOWN_ROW_CAPACITY = 256;

struct Output {
    std::FILE* out;
    std::FILE* err;
    OutputForm form;  // the locale's encoding, of what is read as of what is shown
    bool echo = false;
};

void put(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

int bad_input(const Output& o, const std::string& what) {
    put(o.err, "kel-solve: " + what + "\n");
    return EXIT_BAD_INPUT;
}

bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

bool stands_alone(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "--version" || arg == "--census" || arg == "--library";
}

std::string census_text() {
    const Census census = run_census();
    std::string text;
    std::uint32_t total = 0;
    for (int d = 0; d <= census.max_distance; ++d) {
        text += std::to_string(d) + " " + std::to_string(census.count[d]) + "\n";
        total += census.count[d];
    }
    return text + "total " + std::to_string(total) + "\n";
}

std::string answer_line(PackedRow row, const Output& o) {
    const Solution solution = solve_arrangement(row);
    std::string line = o.echo ? arrangement_text(row) + " " : std::string();
    line += std::to_string(solution.moves);
    if (solution.moves > 0) line += " " + solution.move_text;
    return line + "\n";
}

// "\"TEXT\": why it is no arrangement", or "" for a good one.
std::string arrangement_error(std::string_view text, PackedRow& row, const Output& o) {
    const ParsedArrangement parsed = parse_arrangement(text, o.form);
    row = parsed.row;
    if (parsed.fault == ArrangementFault::NONE) return "";
    // Appended piece by piece: g++ 12 warns wrongly about a chain of "+".
    std::string error;
    if (text.size() <= SHOWN_ROW_CAPACITY) {
        error = "\"";
        error += shown_text(text, o.form);
        error += "\": ";
    }
    error += arrangement_fault_text(parsed, o.form);
    return error;
}

bool is_blank(int c) { return c == ' ' || c == '\t'; }

struct InputRow {
    std::string text;       // without its line end and the blanks and tabs around it
    bool overlong = false;  // more than ROW_CAPACITY bytes of it
};

// One line of standard input, ended by LF, CR LF or the end of input;
// false at the end. Bytes past ROW_CAPACITY are looked at, not kept.
bool read_row(std::FILE* in, InputRow& row) {
    row.text.clear();
    row.overlong = false;
    bool any = false, overflowed = false, overflow_cr = false;
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        any = true;
        if (row.text.empty() && is_blank(c)) continue;
        if (row.text.size() < ROW_CAPACITY) {
            row.text.push_back(static_cast<char>(c));
            continue;
        }
        // Past the capacity only blanks, tabs and the CR of the line end
        // may follow.
        overflowed = true;
        if (overflow_cr || !(is_blank(c) || c == '\r')) row.overlong = true;
        overflow_cr = c == '\r';
    }
    if (c == EOF && !any) return false;
    if (!overflowed && !row.text.empty() && row.text.back() == '\r') row.text.pop_back();
    while (!row.text.empty() && is_blank(row.text.back())) row.text.pop_back();
    return true;
}

// "-": every row answered, a bad one with its error line instead, a blank
// one skipped. False when any row was bad or the input could not be read.
bool answer_rows(std::FILE* in, const Output& o) {
    bool all_good = true;
    InputRow row;
    for (long line = 1; read_row(in, row); ++line) {
        if (row.text.empty()) continue;
        PackedRow packed{};
        const std::string where = "standard input, line " + std::to_string(line) + ": ";
        if (row.overlong) {
            all_good = false;
            bad_input(o,
                      where + "an arrangement has ten characters, this one has more than " +
                          std::to_string(typed_char_count(row.text, o.form)));
        } else if (const std::string error = arrangement_error(row.text, packed, o); !error.empty()) {
            all_good = false;
            bad_input(o, where + error);
        } else {
            put(o.out, answer_line(packed, o));
        }
    }
    if (std::ferror(in)) {
        bad_input(o, std::string("cannot read standard input: ") + std::strerror(errno));
        return false;
    }
    return all_good;
}

// Arrangements (and "-") after the options: all of them checked before
// anything is printed, then answered in order.
int solve_all(const std::vector<std::string_view>& words, std::FILE* in, const Output& o) {
    std::vector<PackedRow> rows;
    for (const std::string_view word : words) {
        if (word == "-") continue;
        PackedRow row{};
        const std::string error = arrangement_error(word, row, o);
        if (!error.empty()) return bad_input(o, error);
        rows.push_back(row);
    }
    bool all_good = true;
    std::size_t next = 0;
    for (const std::string_view word : words) {
        if (word == "-") all_good = answer_rows(in, o) && all_good;
        else put(o.out, answer_line(rows[next++], o));
    }
    return all_good ? 0 : EXIT_BAD_INPUT;
}

}  // namespace

int run_kel_solve(const std::vector<std::string_view>& args, OutputForm form, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
    Output o{out, err, form};
    if (args.empty()) return bad_input(o, "nothing to solve (kel-solve --help shows the usage)");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h" || first == "--version" || first == "--census") {
        if (args.size() > 1) return bad_input(o, std::string(first) + " takes no other argument");
        put(out,
            first == "--census"        ? census_text()
                : first == "--version" ? std::string(VERSION)
                                       : std::string(USAGE));
        return 0;
    }
    if (first == "--library") {
        if (args.size() > 2) return bad_input(o, "--library takes at most one FILE");
        const LibraryLoad load =
            load_library_file(args.size() == 2 ? std::optional<std::string_view>(args[1]) : std::nullopt, form);
        if (!load.ok) return bad_input(o, load.error);
        const LibraryReport report = library_report(library, form);
        put(out, report.text);
        return report.all_possible ? 0 : EXIT_WRONG_RECORD;
    }
    // Before "--" a word that starts with "-" is an option: --echo, or one
    // out of place or unknown; after it every word is a row.
    std::vector<std::string_view> words;
    bool options_ended = false;
    for (const std::string_view arg : args) {
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && is_option(arg)) {
            if (arg == "--echo" || arg == "-e") {
                o.echo = true;
                continue;
            }
            if (stands_alone(arg))
                return bad_input(
                    o, std::string(arg) + " cannot be combined with " + (words.empty() ? "--echo" : "arrangements"));
            return bad_input(o, "unknown option " + shown_text(arg, form));
        }
        words.push_back(arg);
    }
    if (words.empty()) return bad_input(o, "nothing to solve (kel-solve --help shows the usage)");
    return solve_all(words, in, o);
}

}  // namespace kel
