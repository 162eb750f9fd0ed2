#include "solver/command_line.h"

#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/library_report.h"
#include "solver/search.h"

namespace kel {

namespace {

constexpr std::string_view USAGE =
    "usage: kel-solve ARRANGEMENT...    the fewest moves and one shortest move text for each\n"
    "       kel-solve --census          how many arrangements need each number of moves\n"
    "       kel-solve --library [FILE]  the records of KEL.DAT (or FILE) against the fewest possible\n"
    "       kel-solve --help            this text\n"
    "An arrangement is a problem as the game writes it: the digits 1 to 9, and 0\n"
    "for 10, each once, such as 6482019375. A move text names each move's position,\n"
    "0 for position 10.\n";

constexpr std::string_view OPTIONS[] = {"--help", "--census", "--library"};

CommandResult bad_input(const std::string& what) {
    CommandResult result;
    result.exit_code = EXIT_BAD_INPUT;
    result.err = "kel-solve: " + what + "\n";
    return result;
}

bool is_option(std::string_view arg) {
    for (const std::string_view option : OPTIONS)
        if (arg == option) return true;
    return false;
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

CommandResult solve_all(const std::vector<std::string_view>& args) {
    std::vector<PackedRow> rows;
    for (const std::string_view arg : args) {
        if (is_option(arg)) return bad_input(std::string(arg) + " cannot be combined with arrangements");
        if (!arg.empty() && arg[0] == '-') return bad_input("unknown option " + escaped_text(arg));
        const ParsedArrangement parsed = parse_arrangement(arg);
        if (parsed.fault != ArrangementFault::NONE) {
            std::string fault = "\"";
            fault += escaped_text(arg);
            fault += "\": ";
            fault += arrangement_fault_text(parsed, arg);
            return bad_input(fault);
        }
        rows.push_back(parsed.row);
    }
    CommandResult result;
    for (const PackedRow row : rows) {
        const Solution solution = solve_arrangement(row);
        result.out += std::to_string(solution.moves);
        if (solution.moves > 0) result.out += " " + solution.move_text;
        result.out += "\n";
    }
    return result;
}

}  // namespace

CommandResult run_kel_solve(const std::vector<std::string_view>& args, OutputForm form) {
    if (args.empty()) return bad_input("nothing to solve (kel-solve --help shows the usage)");
    const std::string_view first = args[0];
    CommandResult result;
    if (first == "--help" || first == "--census") {
        if (args.size() > 1) return bad_input(std::string(first) + " takes no other argument");
        result.out = first == "--help" ? std::string(USAGE) : census_text();
        return result;
    }
    if (first == "--library") {
        if (args.size() > 2) return bad_input("--library takes at most one FILE");
        const LibraryLoad load =
            load_library_file(args.size() == 2 ? std::optional<std::string_view>(args[1]) : std::nullopt);
        if (!load.ok) return bad_input(load.error);
        result.out = library_report(library, form);
        return result;
    }
    return solve_all(args);
}

}  // namespace kel
