#include "library/record_format.h"

#include <algorithm>
#include <cstring>

#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

namespace {

constexpr std::string_view LINE_END = "\r\n";

// A lone Ctrl-Z counts as blank too: an old editor's end of the text on a
// line of its own is no line to keep.
bool is_blank_byte(char c) { return c == '\0' || c == ' ' || c == '\t' || c == FRONT_MARK; }

// How many bytes at the start of `bytes` are `byte`; NUL bytes by the
// block, since a hole of a sparse file is megabytes of them.
std::size_t run_of(std::string_view bytes, char byte) {
    static constexpr char ZEROS[4096] = {};
    std::size_t n = 0;
    if (byte == '\0')
        while (bytes.size() - n >= sizeof ZEROS && std::memcmp(bytes.data() + n, ZEROS, sizeof ZEROS) == 0)
            n += sizeof ZEROS;
    while (n < bytes.size() && bytes[n] == byte) ++n;
    return n;
}

// Where the next CR or LF stands in a chunk, each found by memchr
// once and again only after it was passed, so a chunk costs one pass
// whatever its lines are like (a hole of a sparse file is megabytes of
// NUL bytes).
struct StopFinder {
    std::string_view bytes;
    std::size_t next[2] = {0, 0};
    bool found[2] = {false, false};

    std::size_t find(std::size_t from) {
        static constexpr char STOPS[2] = {'\r', '\n'};
        std::size_t nearest = std::string_view::npos;
        for (int k = 0; k < 2; ++k) {
            if (!found[k] || (next[k] != std::string_view::npos && next[k] < from)) {
                const void* at =
                    from < bytes.size() ? std::memchr(bytes.data() + from, STOPS[k], bytes.size() - from) : nullptr;
                next[k] =
                    at ? static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data()) : std::string_view::npos;
                found[k] = true;
            }
            nearest = std::min(nearest, next[k]);
        }
        return nearest;
    }
};

bool library_filled(const DataFileParser& parser) {
    return parser.contents.problems.size() >= static_cast<std::size_t>(MAX_PROBLEMS);
}

void start_line(DataFileParser& parser) {
    parser.state = DataFileParser::Line::HEAD;
    parser.line_blank = true;
    parser.blanks.clear();
    parser.blank_runs.clear();
    parser.blank_length = 0;
    parser.line.clear();
}

// Reading again from the start: the text after a mark at the front.
void restart(DataFileParser& parser) {
    parser.contents.problems.clear();
    parser.contents.kept.clear();
    parser.contents.kept_lost = 0;
    parser.in_header = true;
    parser.after_cr = false;
    parser.last_line_kept = false;
    start_line(parser);
}

// Blank bytes at the start of a line: the first LINE_LIMIT as they are,
// the others as runs of one byte, so a hole of a sparse file costs a few
// bytes and the line can still be kept as it was.
constexpr std::size_t BLANK_RUN_LIMIT = 64;

void hold_blank_run(DataFileParser& parser, char byte, std::uint64_t count) {
    parser.blank_length += count;
    if (parser.state == DataFileParser::Line::LOST) return;
    std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(LINE_LIMIT - parser.blanks.size(), count));
    parser.blanks.append(first, byte);
    count -= first;
    if (count == 0) return;
    auto& runs = parser.blank_runs;
    if (!runs.empty() && runs.back().first == byte) runs.back().second += count;
    else if (runs.size() < BLANK_RUN_LIMIT) runs.emplace_back(byte, count);
    else parser.state = DataFileParser::Line::LOST;
}

void hold_blanks(DataFileParser& parser, std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t n = run_of(bytes, bytes.front());
        hold_blank_run(parser, bytes.front(), n);
        bytes.remove_prefix(n);
    }
}

std::size_t blank_span(std::string_view bytes) {
    std::size_t n = 0;
    while (n < bytes.size()) {
        std::size_t run = bytes[n] == '\0' ? run_of(bytes.substr(n), '\0') : is_blank_byte(bytes[n]);
        if (run == 0) break;
        n += run;
    }
    return n;
}

// The bytes the line would take in `kept`.
std::uint64_t kept_length(const DataFileParser& parser, std::size_t more) {
    return parser.contents.kept.size() + parser.blank_length + parser.line.size() + more;
}

// A line that begins with the header's text is a header wherever it
// stands (two files joined into one), never a problem.
bool is_header_line(const DataFileParser& parser) {
    return parser.blank_length == 0 && std::string_view(parser.line).starts_with(DATA_FILE_HEADER);
}

// The first LINE_LIMIT bytes of a longer line (after its blanks) are in: a
// problem is read from them now, and the rest of the line passed over; a
// header, or a first line that is no problem, is passed over too; any
// other line is held on for `kept`.
void decide_long_line(DataFileParser& parser) {
    if (is_header_line(parser)) {
        parser.state = DataFileParser::Line::HEADER;
        return;
    }
    if (!library_filled(parser)) {
        Problem problem = read_problem_line(parser.line);
        if (!problem.digits.empty()) {
            parser.contents.problems.push_back(std::move(problem));
            parser.state = DataFileParser::Line::PROBLEM;
            return;
        }
    }
    parser.state = parser.in_header ? DataFileParser::Line::HEADER : DataFileParser::Line::KEPT;
}

void take_bytes(DataFileParser& parser, std::string_view part) {
    if (parser.state == DataFileParser::Line::PROBLEM || parser.state == DataFileParser::Line::HEADER) return;
    if (parser.line_blank) {
        std::size_t n = blank_span(part);
        hold_blanks(parser, part.substr(0, n));
        part.remove_prefix(n);
        if (part.empty()) return;
        parser.line_blank = false;
    }
    while (!part.empty()) {
        switch (parser.state) {
            case DataFileParser::Line::HEAD: {
                if (parser.line.size() == LINE_LIMIT) {
                    decide_long_line(parser);
                    break;
                }
                std::size_t n = std::min(part.size(), LINE_LIMIT - parser.line.size());
                parser.line.append(part.substr(0, n));
                part.remove_prefix(n);
                break;
            }
            case DataFileParser::Line::KEPT:
                if (kept_length(parser, part.size()) > KEPT_LIMIT) {
                    parser.state = DataFileParser::Line::LOST;
                    parser.line = std::string();  // its memory goes too
                    return;
                }
                parser.line.append(part);
                return;
            case DataFileParser::Line::PROBLEM:
            case DataFileParser::Line::HEADER:
            case DataFileParser::Line::LOST: return;
        }
    }
}

void end_line(DataFileParser& parser, std::string_view line_end) {
    parser.last_line_kept = false;
    const bool first_line = parser.in_header;
    parser.in_header = false;
    if (parser.state == DataFileParser::Line::PROBLEM || parser.state == DataFileParser::Line::HEADER ||
        parser.line_blank || (first_line && parser.state == DataFileParser::Line::LOST) || is_header_line(parser)) {
        // read already, a header, or skipped
    } else {
        if (parser.state == DataFileParser::Line::HEAD && !library_filled(parser)) {
            Problem problem = read_problem_line(parser.line);  // the blanks before it are delimiters
            if (!problem.digits.empty()) {
                parser.contents.problems.push_back(std::move(problem));
                start_line(parser);
                return;
            }
        }
        if (first_line) {
            // no problem: the header, whatever it says
        } else if (parser.state == DataFileParser::Line::LOST || kept_length(parser, line_end.size()) > KEPT_LIMIT) {
            ++parser.contents.kept_lost;
        } else {
            std::string& kept = parser.contents.kept;
            kept += parser.blanks;
            for (const auto& [byte, count] : parser.blank_runs) kept.append(count, byte);
            kept += parser.line;
            kept += line_end;
            parser.last_line_kept = true;
        }
    }
    start_line(parser);
}

// A field's bytes as the writer may write them: nothing that would end
// the line or the field early. A Ctrl-Z is a byte like any other in the
// holder, which reads it back; in a word (digits, solution) it would end
// the word, as it cannot have come from reading.
enum class Field { WORD, HOLDER };
void append_field(std::string& out, std::string_view field, Field kind = Field::WORD) {
    const std::size_t start = out.size();
    out += field;
    for (std::size_t i = start; i < out.size(); ++i) {
        char& c = out[i];
        if (c == '\r' || c == '\n' || (c == FRONT_MARK && kind == Field::WORD)) c = '?';
        else if (c == ',' && kind == Field::HOLDER) c = '.';
    }
}

// `value` (not negative) in decimal, right-justified with spaces to `width`.
void append_right_justified(std::string& out, unsigned value, std::size_t width) {
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < width) out.append(width - n, ' ');
    while (n > 0) out.push_back(digits[--n]);
}

// A piece of the text: its lines.
void take_text(DataFileParser& parser, std::string_view bytes) {
    StopFinder stops{bytes};
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (parser.after_cr) {
            parser.after_cr = false;
            if (bytes[at] == '\n') {
                if (parser.last_line_kept) parser.contents.kept += '\n';
                ++at;
                continue;
            }
        }
        std::size_t stop = stops.find(at);
        take_bytes(parser, bytes.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at));
        if (stop == std::string_view::npos) return;
        char c = bytes[stop];
        at = stop + 1;
        end_line(parser, c == '\r' ? "\r" : "\n");
        parser.after_cr = c == '\r';
    }
}

TextSink text_sink(DataFileParser& parser) {
    TextSink sink;
    sink.context = &parser;
    sink.text = [](void* context, std::string_view piece) { take_text(*static_cast<DataFileParser*>(context), piece); };
    sink.restart = [](void* context) { restart(*static_cast<DataFileParser*>(context)); };
    return sink;
}

// Once the text has ended (at a mark, or at the end of the file): its last
// line ends there, and where the text stands is noted.
void close_text(DataFileParser& parser) {
    const TextScan& marks = parser.marks;
    parser.contents.front_marked = marks.front_marked;
    parser.contents.text_begin = marks.text_begin;
    if (!marks.ended || parser.text_closed) return;
    parser.text_closed = true;
    end_line(parser, {});
    parser.contents.text_end = marks.text_end;
}

}  // namespace

std::string_view data_file_header() {
    static const std::string header = std::string(DATA_FILE_HEADER) + std::string(title_text_in(Language::JAPANESE));
    return header;
}

void parse_data_chunk(DataFileParser& parser, std::string_view bytes) {
    scan_text(parser.marks, bytes, text_sink(parser));
    close_text(parser);
}

DataFileContents finish_data_parse(DataFileParser& parser) {
    finish_text(parser.marks, text_sink(parser));
    close_text(parser);
    return std::move(parser.contents);
}

DataFileContents parse_data_file(std::string_view whole_file) {
    DataFileParser parser;
    parse_data_chunk(parser, whole_file);
    return finish_data_parse(parser);
}

bool parser_passes_over_line(const DataFileParser& parser) {
    return parser.marks.ended || parser.line_blank || parser.state == DataFileParser::Line::PROBLEM ||
        parser.state == DataFileParser::Line::HEADER || parser.state == DataFileParser::Line::LOST;
}

void pass_over_hole(DataFileParser& parser, std::uint64_t nul_bytes) {
    if (nul_bytes == 0 || parser.marks.ended) return;
    scan_hole(parser.marks, nul_bytes, text_sink(parser));
    parser.after_cr = false;  // a NUL is no LF
    if (parser.line_blank) hold_blank_run(parser, '\0', nul_bytes);
}

std::string format_data_file(const std::vector<Problem>& problems, std::string_view kept) {
    std::string out;
    out.reserve(data_file_header().size() + LINE_END.size() + problems.size() * 51 + kept.size());
    out += data_file_header();
    out += LINE_END;
    unsigned n = 0;
    for (const Problem& problem : problems) {
        append_right_justified(out, ++n, 3);
        out += ',';
        append_right_justified(out, problem.record, 2);
        out += ',';
        append_field(out, problem.digits);
        out += ',';
        // A record whose holder has not been named yet (the terminal went
        // away during the name entry) still gets its ten-byte field.
        append_field(out, problem.holder, Field::HOLDER);
        if (problem.holder.size() < NAME_WIDTH) out.append(NAME_WIDTH - problem.holder.size(), ' ');
        out += ',';
        append_field(out, problem.solution);
        out += LINE_END;
    }
    out += kept;  // as the reader gave them: never a mark, nor a line end but their own
    return out;
}

// A word longer than its field (digits over 10 bytes, a solution over 20)
// is cut to the characters that fit, so the field is never left empty for
// the next field to slide into when the file is read again; a record that
// is not a number, or too large for the 16-bit field (or negative), reads
// as 0; the holder takes the characters that fit whole into its 10 bytes.
Problem read_problem_line(std::string_view line) {
    Problem problem;
    next_word(line);  // the problem number: the order of the lines decides
    ParsedNumber record = parse_number(next_word(line));
    problem.record =
        record.ok && record.value >= 0 && record.value <= 0xFFFF ? static_cast<std::uint16_t>(record.value) : 0;
    problem.digits = fit_whole_characters(next_word(line), DIGITS_LENGTH);
    problem.holder = read_name_field(line);
    problem.solution = fit_whole_characters(next_word(line), SOLUTION_CAPACITY);
    return problem;
}

std::string read_name_field(std::string_view& rest) {
    if (!rest.empty()) rest.remove_prefix(char_length(rest, 0));  // the "," after the digits
    std::string name;
    while (!rest.empty()) {
        std::size_t length = char_length(rest, 0);
        std::string_view c = rest.substr(0, length);
        rest.remove_prefix(length);
        if (c == ",") break;
        append_text(name, c, NAME_WIDTH);  // a character that does not fit whole is left out
    }
    name.resize(NAME_WIDTH, ' ');
    return name;
}

}  // namespace kel
