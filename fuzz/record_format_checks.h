// Checks of the data file's text that the fuzzers share: nothing but the
// reader and the writer, no files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/record_format.h"

namespace kel::fuzz {

inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline bool same_problem(const Problem& p, const Problem& q) {
    return p.digits == q.digits && p.record == q.record && p.holder == q.holder && p.solution == q.solution;
}

inline bool same_contents(const DataFileContents& a, const DataFileContents& b) {
    if (a.problems.size() != b.problems.size() || a.kept != b.kept) return false;
    for (std::size_t i = 0; i < a.problems.size(); ++i)
        if (!same_problem(a.problems[i], b.problems[i])) return false;
    return true;
}

// The text's problems keep their limits; read in chunks it reads as in one
// piece; what the writer makes of it reads back as it was and writes the
// same bytes, without a mark of the save's.
inline void check_record_format(std::string_view text) {
    const DataFileContents whole = parse_data_file(text);
    check(whole.problems.size() <= static_cast<std::size_t>(MAX_PROBLEMS), "at most 999 problems");
    for (const Problem& problem : whole.problems)
        check(!problem.digits.empty() && problem.digits.size() <= DIGITS_LENGTH &&
                  problem.holder.size() == NAME_WIDTH && problem.solution.size() <= SOLUTION_CAPACITY,
              "the fields within their sizes, the digits there");

    // Chunks whose sizes come from the text itself.
    DataFileParser parser;
    std::size_t step = text.empty() ? 1 : 1 + static_cast<unsigned char>(text.back()) % 61;
    for (std::size_t at = 0; at < text.size(); at += step) parse_data_chunk(parser, text.substr(at, step));
    const DataFileContents pieces = finish_data_parse(parser);
    check(same_contents(pieces, whole) && pieces.kept_lost == whole.kept_lost, "chunks read as the whole text");

    const std::string written = format_data_file(whole.problems, whole.kept);
    check(written.find(TEXT_MARK) == std::string::npos && written.front() != FRONT_MARK, "no mark written");
    const DataFileContents read_back = parse_data_file(written);
    check(same_contents(read_back, whole) && read_back.kept_lost == 0, "the written text reads back as it was");
    check(format_data_file(read_back.problems, read_back.kept) == written, "and writes the same bytes");
}

}  // namespace kel::fuzz
