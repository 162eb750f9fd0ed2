#include "solver/command_line.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/library_report.h"
#include "solver/row_input.h"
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
    "standard input, one a line, each answered as soon as no more input waits;\n"
    "blanks and tabs around a row or an argument, and blank lines, are skipped.\n"
    "Output: one line per arrangement, the number of moves, a space and the move\n"
    "text (0 alone when solved).\n"
    "Bad input: a line on standard error, exit status 2. --library: exit status 1\n"
    "when a record cannot be right.\n"
    "See kel-solve(6).\n";

constexpr std::string_view VERSION = "kel-solve " KEL_VERSION "\n";

// A bad row longer than this is not repeated in its error line.
constexpr std::size_t SHOWN_ROW_CAPACITY = 256;

// A few rows are searched one by one. Past this many the census, with the
// move of each row, is run once (it takes as long as searching some tens
// of thousands of rows) and answers the rest by table look-ups.
constexpr long SEARCHED_ROWS_BEFORE_TABLE = 50000;

struct Output {
    std::FILE* out;
    std::FILE* err;
    OutputForm form;  // the locale's encoding, of what is read as of what is shown
    bool echo = false;
    long searched = 0;              // rows answered by a search
    std::unique_ptr<Census> table;  // once `searched` reaches SEARCHED_ROWS_BEFORE_TABLE
};

void put(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// The answers before it go out first, so that on a terminal each error
// line stands among them where its row stood.
int bad_input(const Output& o, const std::string& what) {
    std::fflush(o.out);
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

Solution fewest_moves(PackedRow row, Output& o) {
    if (o.table != nullptr) return census_solution(*o.table, row);
    if (++o.searched >= SEARCHED_ROWS_BEFORE_TABLE) o.table = std::make_unique<Census>(run_census(true));
    return solve_arrangement(row);
}

// "moves movetext\n", or "0\n", after the row and a space with --echo.
void put_answer(PackedRow row, Output& o) {
    const Solution solution = fewest_moves(row, o);
    char line[40];
    std::size_t size = 0;
    if (o.echo) {
        for (int i = 1; i <= 10; ++i) line[size++] = position_char(packed_cell(row, i));
        line[size++] = ' ';
    }
    if (solution.moves >= 10) line[size++] = static_cast<char>('0' + solution.moves / 10);
    line[size++] = static_cast<char>('0' + solution.moves % 10);
    if (solution.moves > 0) {
        line[size++] = ' ';
        for (const char c : solution.move_text) line[size++] = c;
    }
    line[size++] = '\n';
    std::fwrite(line, 1, size, o.out);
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

// "-": every row answered, a bad one with its error line instead, a blank
// one skipped. False when any row was bad or the input could not be read.
bool answer_rows(RowInput& in, Output& o) {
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
            put_answer(packed, o);
        }
    }
    if (in.error != 0) {
        bad_input(o, std::string("cannot read standard input: ") + std::strerror(in.error));
        return false;
    }
    return all_good;
}

// The word without the blanks and tabs around it, as a row of standard
// input is read.
std::string_view trimmed(std::string_view word) {
    while (!word.empty() && is_blank(word.front())) word.remove_prefix(1);
    while (!word.empty() && is_blank(word.back())) word.remove_suffix(1);
    return word;
}

// Arrangements (and "-") after the options: all of them checked before
// anything is printed, then answered in order.
int solve_all(const std::vector<std::string_view>& words, int in_fd, Output& o) {
    std::vector<PackedRow> rows;
    for (const std::string_view word : words) {
        if (word == "-") continue;
        PackedRow row{};
        const std::string error = arrangement_error(trimmed(word), row, o);
        if (!error.empty()) return bad_input(o, error);
        rows.push_back(row);
    }
    bool all_good = true;
    std::size_t next = 0;
    RowInput in = row_input(in_fd, o.out);
    for (const std::string_view word : words) {
        if (word == "-") all_good = answer_rows(in, o) && all_good;
        else put_answer(rows[next++], o);
    }
    return all_good ? 0 : EXIT_BAD_INPUT;
}

}  // namespace

int run_kel_solve(const std::vector<std::string_view>& args, OutputForm form, int in, std::FILE* out, std::FILE* err) {
    Output o{out, err, form, false, 0, nullptr};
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
