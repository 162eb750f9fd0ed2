// KEL.DAT's bytes: the reader and the writer of the library's text, with
// no file access of their own.
//
// The text is a header line, then one line per problem:
//     number(3) "," record(2) "," digits "," holder(10) "," solution
// Reading:
// - Lines end at CR LF, LF or CR. A line that begins with the header's
//   text (DATA_FILE_HEADER) is a header wherever it stands, and is passed
//   over; so is the first line when it is no problem (a file made by hand
//   may begin with its first problem). Empty lines, and lines of nothing
//   but NUL bytes, spaces and tabs (the hole of a sparse file, say), are
//   no problem and not the end either: they are skipped.
// - Where the text stands in the file, by the save's marks, is
//   text_mark's: a Ctrl-Z alone is a byte like any other (and a blank one,
//   so that a line of nothing but Ctrl-Z, an old editor's end of file, is
//   skipped).
// - A line is a problem when it holds a digits word, its third word, in
//   its first LINE_LIMIT bytes after the blanks it begins with. Such a
//   line is read as ever, however odd its fields (a record that is no
//   number reads as 0, a word too long is cut to the whole characters that
//   fit), and what its fields do not use is not kept.
// - A line without a digits word cannot be read as a problem, and every
//   line after the 999th problem has no place in the library: both are
//   kept verbatim, with their line ends, and written back after the
//   problems, so a save destroys none of them.
//
// Memory stays bounded whatever the file holds: a header, like a problem
// line, is held only up to LINE_LIMIT bytes after the blanks it
// begins with; those blanks (a hole of a sparse file is one run of NUL
// bytes) are held as they are up to LINE_LIMIT bytes and as runs of one
// byte after that; kept lines are held up to KEPT_LIMIT bytes in all. A
// line that should be kept but cannot be held (past KEPT_LIMIT, or behind
// blanks of more than 64 runs past the first LINE_LIMIT) is counted in
// `kept_lost`, so the save can tell that writing the contents back would
// lose it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/library.h"
#include "library/text_mark.h"
#include "library/words.h"

namespace kel {

constexpr std::size_t LINE_LIMIT = 1024;              // bytes of a line read for a problem
constexpr std::size_t KEPT_LIMIT = 16 * 1024 * 1024;  // bytes of kept lines held in all

// DATA_FILE_HEADER + title_text, 46 bytes: the first line the writer writes.
std::string_view data_file_header();

struct DataFileContents {
    std::vector<Problem> problems;  // at most MAX_PROBLEMS, in file order
    std::string kept;               // lines not read as problems (past the 999th, or unreadable), verbatim,
                                    // each with its line end; written back after the problems
    std::size_t kept_lost = 0;      // lines to keep that were too long to hold (see above)
    // Where the text read stands in the file, [text_begin, text_end): from
    // the start to the first mark (or the end) or, when the file begins
    // with the mark (`front_marked`), from after the last mark to the end.
    bool front_marked = false;
    std::uint64_t text_begin = 0;
    std::uint64_t text_end = 0;
};

// The reader's state between chunks of the file, fed in file order.
struct DataFileParser {
    enum class Line { HEAD, PROBLEM, HEADER, KEPT, LOST };
    DataFileContents contents;
    TextScan marks;            // where the text stands
    bool text_closed = false;  // its end has been taken
    bool in_header = true;  // reading the first line
    bool after_cr = false;        // the last line ended at a CR: an LF next belongs to its end
    bool last_line_kept = false;  // that line went into `kept`
    Line state = Line::HEAD;      // of the line being read
    bool line_blank = true;       // nothing but NUL, space and tab in it so far
    std::string blanks;           // the blank bytes it begins with, the first LINE_LIMIT of them
    std::vector<std::pair<char, std::uint64_t>> blank_runs;  // the others, as runs of one byte
    std::uint64_t blank_length = 0;                          // all of them
    std::string line;  // its bytes from the first that is not blank, as far as they are held
};

void parse_data_chunk(DataFileParser& parser, std::string_view bytes);
// Ends the last line; the parser is spent.
DataFileContents finish_data_parse(DataFileParser& parser);
// The same in one call.
DataFileContents parse_data_file(std::string_view whole_file);

// True where NUL bytes need not be read (the header, the rest of a
// problem line, a line not held, the blanks a line begins with): a reader
// may then pass over a hole of the file (NUL bytes, which end no line)
// without reading it, and tells the parser how many bytes it passed over.
bool parser_passes_over_line(const DataFileParser& parser);
void pass_over_hole(DataFileParser& parser, std::uint64_t nul_bytes);

// The header, the problems numbered from 1, then `kept` as it is. The
// writer never writes a CR or an LF inside a field, nor a Ctrl-Z inside a
// word (each becomes "?", and a "," in a holder "."), so every line reads
// back as the problem it was written from; it never writes the save's
// mark.
std::string format_data_file(const std::vector<Problem>& problems, std::string_view kept);

// One problem from a data line (without its line end).
Problem read_problem_line(std::string_view line);
// The holder field from the rest of a data line after the digits word
// (consumed up to and with the "," that ends the field): the characters
// that fit whole into 10 bytes, padded with spaces to exactly 10.
std::string read_name_field(std::string_view& rest);

}  // namespace kel
