#include "library/record_format.h"

#include <cstdio>

#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view BLANKS{"\0 \t", 3};
constexpr std::string_view LINE_STOPS{"\r\n\x1a", 3};

bool is_blank(std::string_view bytes) { return bytes.find_first_not_of(BLANKS) == std::string_view::npos; }

bool library_filled(const DataFileParser& parser) {
    return parser.contents.problems.size() >= static_cast<std::size_t>(MAX_PROBLEMS);
}

void start_line(DataFileParser& parser) {
    parser.state = DataFileParser::Line::HEAD;
    parser.line_blank = true;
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

// The first LINE_LIMIT bytes of a longer line are in: a problem is read
// from them now, and the rest of the line passed over; any other line is
// held on for `kept`, unless it is blank so far (the hole of a sparse file
// is not held byte by byte).
void decide_long_line(DataFileParser& parser) {
    if (!library_filled(parser)) {
        Problem problem = read_problem_line(parser.line);
        if (!problem.digits.empty()) {
            parser.contents.problems.push_back(std::move(problem));
            parser.state = DataFileParser::Line::PROBLEM;
            parser.line.clear();
            return;
        }
    }
    if (is_blank(parser.line)) {
        parser.state = DataFileParser::Line::LOST;
        parser.line.clear();
        return;
    }
    parser.state = DataFileParser::Line::KEPT;
}

void take_bytes(DataFileParser& parser, std::string_view part) {
    if (parser.in_header) return;
    if (parser.line_blank && !is_blank(part)) parser.line_blank = false;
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
                if (parser.contents.kept.size() + parser.line.size() + part.size() > KEPT_LIMIT) {
                    parser.state = DataFileParser::Line::LOST;
                    parser.line = std::string();  // its memory goes too
                    return;
                }
                parser.line.append(part);
                return;
            case DataFileParser::Line::PROBLEM:
            case DataFileParser::Line::LOST: return;
        }
    }
}

void end_line(DataFileParser& parser, std::string_view line_end) {
    parser.last_line_kept = false;
    if (parser.in_header) {
        parser.in_header = false;
    } else if (parser.state == DataFileParser::Line::PROBLEM || parser.line_blank) {
        // read already, or skipped
    } else {
        if (parser.state == DataFileParser::Line::HEAD && !library_filled(parser)) {
            Problem problem = read_problem_line(parser.line);
            if (!problem.digits.empty()) {
                parser.contents.problems.push_back(std::move(problem));
                start_line(parser);
                return;
            }
        }
        std::string& kept = parser.contents.kept;
        if (parser.state == DataFileParser::Line::LOST ||
            kept.size() + parser.line.size() + line_end.size() > KEPT_LIMIT) {
            ++parser.contents.kept_lost;
        } else {
            kept += parser.line;
            kept += line_end;
            parser.last_line_kept = true;
        }
    }
    start_line(parser);
}

// A field's bytes as the writer may write them: nothing that would end
// the line or the text early.
void append_field(std::string& out, std::string_view field, char comma_becomes = ',') {
    for (char c : field) {
        if (c == '\r' || c == '\n' || c == END_OF_FILE_MARK) c = '?';
        else if (c == ',') c = comma_becomes;
        out.push_back(c);
    }
}

void append_right_justified(std::string& out, int value, int width) {
    char field[16];
    std::snprintf(field, sizeof field, "%*d", width, value);
    out += field;
}

}  // namespace

std::string_view data_file_header() {
    static const std::string header = std::string(DATA_FILE_HEADER) + std::string(title_text());
    return header;
}

void parse_data_chunk(DataFileParser& parser, std::string_view bytes) {
    if (parser.text_ended || bytes.empty()) return;
    if (!parser.started) {
        parser.started = true;
        parser.text_after_last_mark = bytes.front() == END_OF_FILE_MARK;
    }
    while (!bytes.empty()) {
        if (parser.after_cr) {
            parser.after_cr = false;
            if (bytes.front() == '\n') {
                if (parser.last_line_kept) parser.contents.kept += '\n';
                bytes.remove_prefix(1);
                continue;
            }
        }
        std::size_t stop = bytes.find_first_of(LINE_STOPS);
        take_bytes(parser, bytes.substr(0, stop));
        if (stop == std::string_view::npos) return;
        char c = bytes[stop];
        bytes.remove_prefix(stop + 1);
        if (c == END_OF_FILE_MARK) {
            if (parser.text_after_last_mark) {
                restart(parser);
                continue;
            }
            end_line(parser, {});
            parser.text_ended = true;
            return;
        }
        end_line(parser, c == '\r' ? "\r" : "\n");
        parser.after_cr = c == '\r';
    }
}

DataFileContents finish_data_parse(DataFileParser& parser) {
    if (!parser.text_ended) end_line(parser, {});
    parser.text_ended = true;
    return std::move(parser.contents);
}

DataFileContents parse_data_file(std::string_view whole_file) {
    DataFileParser parser;
    parse_data_chunk(parser, whole_file);
    return finish_data_parse(parser);
}

bool parser_passes_over_line(const DataFileParser& parser) {
    return parser.text_ended || parser.in_header || parser.state == DataFileParser::Line::PROBLEM ||
        parser.state == DataFileParser::Line::LOST;
}

std::string format_data_file(const std::vector<Problem>& problems, std::string_view kept) {
    std::string out;
    out.reserve(data_file_header().size() + LINE_END.size() + problems.size() * 51 + kept.size());
    out += data_file_header();
    out += LINE_END;
    int n = 0;
    for (const Problem& problem : problems) {
        append_right_justified(out, ++n, 3);
        out += ',';
        append_right_justified(out, problem.record, 2);
        out += ',';
        append_field(out, problem.digits);
        out += ',';
        // A record whose holder has not been named yet (the terminal went
        // away during the name entry) still gets its ten-byte field.
        append_field(out, problem.holder, '.');
        if (problem.holder.size() < NAME_WIDTH) out.append(NAME_WIDTH - problem.holder.size(), ' ');
        out += ',';
        append_field(out, problem.solution);
        out += LINE_END;
    }
    out += kept;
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
