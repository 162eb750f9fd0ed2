#include "solver/command_line.h"

#include <cerrno>
#include <cstring>

#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/library_report.h"
#include "solver/search.h"
#include "terminal/version.h"

namespace kel {

namespace {

constexpr std::string_view USAGE =
    "usage: kel-solve [--] ARRANGEMENT|-...  fewest moves and a shortest move text\n"
    "       kel-solve --census               arrangements per number of moves\n"
    "       kel-solve --library [FILE]       records of KEL.DAT (or FILE) against\n"
    "                                        the fewest possible\n"
    "       kel-solve --help | -h            this text\n"
    "       kel-solve --version              the version\n"
    "An arrangement is a problem as the game writes it: the digits 1 to 9, and 0\n"
    "for 10, each once, such as 6482019375. A move text names each move's\n"
    "position, 0 for position 10. \"-\" reads arrangements from standard input,\n"
    "one a line. Output: one line per arrangement, the number of moves, a space\n"
    "and the move text (0 alone when solved). Bad input: a line on standard\n"
    "error, exit status 2. See kel-solve(6).\n";

constexpr std::string_view VERSION = "kel-solve " KEL_VERSION "\n";

// Bytes of a row from standard input kept for its error line; a longer
// row is refused by its length alone.
constexpr std::size_t ROW_CAPACITY = 256;

struct Output {
    std::FILE* out;
    std::FILE* err;
};

void put(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

int bad_input(const Output& o, const std::string& what) {
    put(o.err, "kel-solve: " + what + "\n");
    return EXIT_BAD_INPUT;
}

bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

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

std::string answer_line(PackedRow row) {
    const Solution solution = solve_arrangement(row);
    std::string line = std::to_string(solution.moves);
    if (solution.moves > 0) line += " " + solution.move_text;
    return line + "\n";
}

// "\"TEXT\": why it is no arrangement", or "" for a good one.
std::string arrangement_error(std::string_view text, PackedRow& row) {
    const ParsedArrangement parsed = parse_arrangement(text);
    row = parsed.row;
    if (parsed.fault == ArrangementFault::NONE) return "";
    // Appended piece by piece: g++ 12 warns wrongly about a chain of "+".
    std::string error = "\"";
    error += escaped_text(text);
    error += "\": ";
    error += arrangement_fault_text(parsed, text);
    return error;
}

// One line of standard input, without its LF (and a CR before it); false
// at the end. Bytes past ROW_CAPACITY are counted, not kept.
bool read_row(std::FILE* in, std::string& row, std::size_t& length) {
    row.clear();
    length = 0;
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        if (row.size() < ROW_CAPACITY) row.push_back(static_cast<char>(c));
        ++length;
    }
    if (c == EOF && length == 0) return false;
    if (length <= ROW_CAPACITY && !row.empty() && row.back() == '\r') {
        row.pop_back();
        --length;
    }
    return true;
}

// "-": every row answered, a bad one with its error line instead. False
// when any row was bad or the input could not be read.
bool answer_rows(std::FILE* in, const Output& o) {
    bool all_good = true;
    std::string row;
    std::size_t length = 0;
    for (long line = 1; read_row(in, row, length); ++line) {
        PackedRow packed{};
        const std::string where = "standard input, line " + std::to_string(line) + ": ";
        if (length > ROW_CAPACITY) {
            all_good = false;
            bad_input(o, where + "an arrangement has ten characters, this one has " + std::to_string(length));
        } else if (const std::string error = arrangement_error(row, packed); !error.empty()) {
            all_good = false;
            bad_input(o, where + error);
        } else {
            put(o.out, answer_line(packed));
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
        const std::string error = arrangement_error(word, row);
        if (!error.empty()) return bad_input(o, error);
        rows.push_back(row);
    }
    bool all_good = true;
    std::size_t next = 0;
    for (const std::string_view word : words) {
        if (word == "-") all_good = answer_rows(in, o) && all_good;
        else put(o.out, answer_line(rows[next++]));
    }
    return all_good ? 0 : EXIT_BAD_INPUT;
}

}  // namespace

int run_kel_solve(const std::vector<std::string_view>& args, OutputForm form, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
    const Output o{out, err};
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
            load_library_file(args.size() == 2 ? std::optional<std::string_view>(args[1]) : std::nullopt);
        if (!load.ok) return bad_input(o, load.error);
        put(out, library_report(library, form));
        return 0;
    }
    // Before "--" a word that starts with "-" is an option, and here one
    // that is out of place or unknown; after it every word is a row.
    std::vector<std::string_view> words;
    bool options_ended = false;
    for (const std::string_view arg : args) {
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && is_option(arg)) {
            for (const std::string_view known : {"--help", "-h", "--version", "--census", "--library"})
                if (arg == known) return bad_input(o, std::string(arg) + " cannot be combined with arrangements");
            return bad_input(o, "unknown option " + escaped_text(arg));
        }
        words.push_back(arg);
    }
    if (words.empty()) return bad_input(o, "nothing to solve (kel-solve --help shows the usage)");
    return solve_all(words, in, o);
}

}  // namespace kel
