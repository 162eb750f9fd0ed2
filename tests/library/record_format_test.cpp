#include "library/record_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"
#include "tests/support/cp932_text.h"

using namespace kel;

namespace {

const std::string HEADER = std::string(data_file_header()) + "\r\n";

struct Expected {
    std::string digits;
    int record;
    std::string holder;
    std::string solution;
};

void expect_problems(const std::vector<Problem>& problems, const std::vector<Expected>& expected) {
    ASSERT_EQ(problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("problem " + std::to_string(i + 1));
        EXPECT_EQ(problems[i].digits, expected[i].digits);
        EXPECT_EQ(problems[i].record, expected[i].record);
        EXPECT_EQ(problems[i].holder, expected[i].holder);
        EXPECT_EQ(problems[i].solution, expected[i].solution);
    }
}

bool same_problems(const std::vector<Problem>& a, const std::vector<Problem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].digits != b[i].digits || a[i].record != b[i].record || a[i].holder != b[i].holder ||
            a[i].solution != b[i].solution)
            return false;
    return true;
}

// Peak resident memory of this process so far, in KiB.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::string problem_lines(int count, std::string_view line_end = "\r\n") {
    std::string out;
    for (int n = 1; n <= count; ++n) out += "  1, 7,2345678901,ABC       ,1234567" + std::string(line_end);
    return out;
}

const std::string MARK(TEXT_MARK);
const std::string P1 = "  1, 2,2345678901,ABC       ,90";
const std::string P2 = "  2, 3,3456789012,DEF       ,987";
const Expected E1 = {"2345678901", 2, "ABC       ", "90"};
const Expected E2 = {"3456789012", 3, "DEF       ", "987"};

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<Expected> problems;
    std::string kept;
};

// Files of every shape the reader meets: its line ends, the lines it
// skips, the lines it keeps, the save's marks and a Ctrl-Z of a hand.
std::vector<ReadCase> read_cases() {
    const std::string nuls(40, '\0');
    return {
        {"an empty file", "", {}, ""},
        {"a header only, without its line end", std::string(data_file_header()), {}, ""},
        {"CR LF, LF and CR line ends", HEADER + P1 + "\r" + P2 + "\n" + P1 + "\r\n", {E1, E2, E1}, ""},
        {"a CR header line end", std::string(data_file_header()) + "\r" + P1, {E1}, ""},
        {"empty, NUL and blank lines are skipped, not the end",
         HEADER + "\r\n\n\r" + nuls + "\r\n \t \r\n" + P1 + "\r\n" + nuls + "\r\n" + P2,
         {E1, E2},
         ""},
        {"a line without a digits word is kept with its line end",
         HEADER + P1 + "\r\n  2, 5\r\n" + "a note\n" + P2 + "\r\n" + "x,y\r",
         {E1, E2},
         "  2, 5\r\na note\nx,y\r"},
        {"a kept last line without a line end", HEADER + P1 + "\r\nnote", {E1}, "note"},
        {"the save's mark ends the text", HEADER + P1 + "\r\n" + P2 + MARK + P1 + "\r\n", {E1, E2}, ""},
        {"a Ctrl-Z in a field is a byte like any other",
         HEADER + "  1, 2,2345678901,A\x1a" + "C       ,90\r\n" + P2,
         {{"2345678901", 2, "A\x1a" "C       ", "90"}, E2},
         ""},
        {"a mark inside a kept line ends it", HEADER + "no digits" + MARK + "hidden\r\n", {}, "no digits"},
        {"a Ctrl-Z inside a kept line is kept", HEADER + "no\x1a digits\r\n" + P1, {E1}, "no\x1a digits\r\n"},
        {"a line of nothing but Ctrl-Z is skipped", HEADER + P1 + "\r\n\x1a\r\n" + P2 + "\r\n\x1a", {E1, E2}, ""},
        {"a mark inside the header", "\x82\xa6" + MARK + HEADER + P1, {}, ""},
        {"a Ctrl-Z first: the text after the last mark",
         "\x1a" + HEADER.substr(1) + P2 + "\r\n" + MARK + HEADER + P1 + "\r\nA\x1a" + "note\r\n",
         {E1},
         "A\x1anote\r\n"},
        {"a Ctrl-Z first and no mark (the older form): the text after the last Ctrl-Z",
         "\x1a" + HEADER.substr(1) + P2 + "\r\n\x1a" + HEADER + P1 + "\r\nnote\r\n",
         {E1},
         "note\r\n"},
        {"a Ctrl-Z first and a mark last: nothing", "\x1a" + HEADER + P1 + MARK, {}, ""},
        {"lines behind many blanks: kept as they were, read as problems",
         HEADER + std::string(LINE_LIMIT + 300, ' ') + "\t\tnote\r\n" + std::string(LINE_LIMIT + 5, '\0') + P1,
         {E1},
         std::string(LINE_LIMIT + 300, ' ') + "\t\tnote\r\n"},
        {"a Ctrl-Z first, marks between", "\x1a" + HEADER + P1 + "\r\n" + MARK + MARK + HEADER + P2, {E2}, ""},
        {"no header: the first line is a problem", P1 + "\r\n" + P2, {E1, E2}, ""},
        {"a first line that is no problem is the header", "my problems\r\n" + P1, {E1}, ""},
        {"a long first line that is no problem is the header", std::string(LINE_LIMIT + 10, 'x') + "\n" + P1, {E1},
         ""},
        {"two files joined: the second header is a header", HEADER + P1 + "\r\n" + HEADER + P2, {E1, E2}, ""},
        {"another version's header, and one longer than a line is read",
         std::string(DATA_FILE_HEADER) + "v0\r\n" + P1 + "\r\n" + std::string(DATA_FILE_HEADER) +
             std::string(LINE_LIMIT, '1') + "\r\n" + P2,
         {E1, E2},
         ""},
    };
}

}  // namespace

TEST(RecordFormat, HeaderIsTheFixedTextAndTheTitle) {
    EXPECT_EQ(data_file_header(), std::string(DATA_FILE_HEADER) + std::string(title_text()));
    EXPECT_EQ(data_file_header().size(), 46u);
}

TEST(RecordFormat, ReaderTable) {
    for (const ReadCase& c : read_cases()) {
        SCOPED_TRACE(c.name);
        DataFileContents contents = parse_data_file(c.file);
        expect_problems(contents.problems, c.problems);
        EXPECT_EQ(contents.kept, c.kept);
        EXPECT_EQ(contents.kept_lost, 0u);
    }
}

// The same file fed in two pieces split at every place, and byte by byte,
// reads as in one piece: a CR LF, a mark or a long line across two chunks
// changes nothing.
TEST(RecordFormat, ChunksReadAsTheWholeFile) {
    std::vector<ReadCase> cases = read_cases();
    cases.push_back({"a line longer than the part read",
                     HEADER + P1 + "," + std::string(LINE_LIMIT, 'x') + "\r\nz" + std::string(LINE_LIMIT, ',') +
                         "\r\n" + std::string(LINE_LIMIT + 5, ' ') + "\r\n" + P2,
                     {},
                     ""});
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileContents whole = parse_data_file(c.file);
        for (std::size_t split = 0; split <= c.file.size(); ++split) {
            DataFileParser parser;
            parse_data_chunk(parser, std::string_view(c.file).substr(0, split));
            parse_data_chunk(parser, std::string_view(c.file).substr(split));
            DataFileContents pieces = finish_data_parse(parser);
            ASSERT_TRUE(same_problems(pieces.problems, whole.problems)) << "split at " << split;
            ASSERT_EQ(pieces.kept, whole.kept) << "split at " << split;
            ASSERT_EQ(pieces.text_begin, whole.text_begin) << "split at " << split;
            ASSERT_EQ(pieces.text_end, whole.text_end) << "split at " << split;
        }
        DataFileParser parser;
        for (char byte : c.file) parse_data_chunk(parser, std::string_view(&byte, 1));
        DataFileContents bytes = finish_data_parse(parser);
        EXPECT_TRUE(same_problems(bytes.problems, whole.problems));
        EXPECT_EQ(bytes.kept, whole.kept);
    }
}

// Where the text stands, as an in-place save finds it at each of its
// steps: the old text O, then O behind the new text N's mark, then the
// front marked with O's copy behind the last mark; and a file an older
// write in place left with its front marked.
TEST(RecordFormat, MarksAndTheTextRange) {
    const std::string old_text = HEADER + P1 + "\r\n";
    const std::string new_text = HEADER + P2 + "\r\n" + P1 + "\r\n";
    const std::size_t mark_at = new_text.size() + MARK.size();
    const std::size_t copy_at = mark_at + MARK.size();
    const std::string filler(mark_at - old_text.size() - MARK.size(), ' ');
    const struct {
        const char* name;
        std::string file;
        bool front_marked;
        std::uint64_t begin, end;
        std::vector<Expected> problems;
    } cases[] = {
        {"no mark", old_text, false, 0, old_text.size(), {E1}},
        {"the old text, its copy behind", old_text + MARK + filler + MARK + old_text, false, 0, old_text.size(), {E1}},
        {"the front marked: the copy",
         "\x1a" + old_text.substr(1) + MARK + filler + MARK + old_text,
         true,
         copy_at,
         copy_at + old_text.size(),
         {E1}},
        {"the new text but its first byte",
         "\x1a" + new_text.substr(1) + MARK + MARK + old_text,
         true,
         copy_at,
         copy_at + old_text.size(),
         {E1}},
        {"the new text", new_text + MARK + MARK + old_text, false, 0, new_text.size(), {E2, E1}},
        {"the older form",
         "\x1a" + old_text.substr(1) + "\x1a" + old_text,
         true,
         old_text.size() + 1,
         2 * old_text.size() + 1,
         {E1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileContents contents = parse_data_file(c.file);
        EXPECT_EQ(contents.front_marked, c.front_marked);
        EXPECT_EQ(contents.text_begin, c.begin);
        EXPECT_EQ(contents.text_end, c.end);
        expect_problems(contents.problems, c.problems);
    }
}

// A reader that passes over a hole where the parser allows it reads what
// reading the hole's bytes gives, its place in the file included; a line
// behind a hole is read or kept as any other.
TEST(RecordFormat, PassingOverAHoleReadsAsReadingIt) {
    const std::string hole(200000, '\0');
    const std::string file =
        HEADER + P1 + "," + hole + "\r\n" + hole + "\r" + hole + P2 + "\r\n" + hole + " \tnote" + MARK;
    const DataFileContents read = parse_data_file(file);
    expect_problems(read.problems, {E1, E2});
    EXPECT_EQ(read.kept, hole + " \tnote");
    EXPECT_EQ(read.kept_lost, 0u);
    EXPECT_EQ(read.text_end, file.size() - MARK.size());

    DataFileParser parser;
    std::string_view rest = file;
    while (!rest.empty()) {
        if (parser_passes_over_line(parser) && rest.front() == '\0') {
            std::size_t nuls = rest.find_first_not_of('\0');
            pass_over_hole(parser, nuls);
            rest.remove_prefix(nuls);
            continue;
        }
        std::size_t piece = std::min<std::size_t>(rest.size(), 4096);
        parse_data_chunk(parser, rest.substr(0, piece));
        rest.remove_prefix(piece);
    }
    DataFileContents skipped = finish_data_parse(parser);
    EXPECT_TRUE(same_problems(skipped.problems, read.problems));
    EXPECT_EQ(skipped.kept, read.kept);
    EXPECT_EQ(skipped.text_end, read.text_end);
}

// Lines past the 999th problem are kept verbatim, blank ones skipped.
TEST(RecordFormat, LinesPast999AreKept) {
    const std::string past = P1 + "\r\n\r\n" + "  9, 1,1234567890,X,2\n" + std::string(3, '\0') + "\r\n";
    DataFileContents contents = parse_data_file(HEADER + problem_lines(999) + past);
    ASSERT_EQ(contents.problems.size(), 999u);
    EXPECT_EQ(contents.kept, P1 + "\r\n" + "  9, 1,1234567890,X,2\n");

    // A file of 100,000 lines as this program writes them is written back
    // byte for byte.
    std::string file = HEADER;
    char line[64];
    for (int n = 1; n <= 100000; ++n) {
        std::snprintf(line, sizeof line, "%3d,%2d,%010d,ABC       ,234\r\n", n, n % 20 + 1, 1000000000 + n);
        file += line;
    }
    contents = parse_data_file(file);
    EXPECT_EQ(contents.problems.size(), 999u);
    EXPECT_EQ(format_data_file(contents.problems, contents.kept), file);
}

TEST(RecordFormat, ReadNameFieldKeepsSpacesAndWholeCharacters) {
    struct Case {
        std::string rest;
        std::string holder;
        std::string left;
    };
    const Case cases[] = {
        {",ABC       ,90", "ABC       ", "90"},
        {", A B,12", " A B      ", "12"},
        {",", "          ", ""},
        {"", "          ", ""},
        {",,2", "          ", "2"},
        {",ABCDEFGHIJKL,3", "ABCDEFGHIJ", "3"},
        // A double-byte character that does not fit whole is left out, a
        // later single byte still goes in.
        {sj_string(",ABCDEFGHI山X,4"_sj), "ABCDEFGHIX", "4"},
        {sj_string(",山田　太郎,5"_sj), sj_string("山田　太郎"_sj), "5"},
        {std::string(",AB\x82"), "AB\x82       ", ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        EXPECT_EQ(read_name_field(rest), c.holder) << c.rest;
        EXPECT_EQ(rest, c.left) << c.rest;
    }
}

TEST(RecordFormat, WriterLinesAndKeptText) {
    const std::vector<Problem> problems = {
        {"2345678901", 2, "ABC", "90"},
        {"3456789012", 20, "          ", "23456789012345678902"},
        {"1234567890", 0, "", ""},
    };
    EXPECT_EQ(format_data_file(problems, "note\r\nx\r"),
              HEADER + "  1, 2,2345678901,ABC       ,90\r\n" + "  2,20,3456789012,          ,23456789012345678902\r\n" +
                  "  3, 0,1234567890,          ,\r\n" + "note\r\nx\r");
    EXPECT_EQ(format_data_file({}, {}), HEADER);
}

// What the writer writes reads back as what it was written from, fields
// that could end a line or the text early included; the kept lines too.
TEST(RecordFormat, WrittenTextReadsBack) {
    const std::string yamada = sj_string("山田　太郎"_sj);
    const std::vector<Problem> problems = {
        {"2345678901", 2, "  A B     ", "90"},
        {"3456789012", 300, yamada, ""},
        {"234567890\x82", 3, "ABCDEFGHI\x82", "9\x82"},
        {"1234567890", 4, std::string("A\0B\tC     ", 10), "2"},
    };
    const std::string kept = "  2, 5\r\nnote\nlast";
    DataFileContents read = parse_data_file(format_data_file(problems, kept));
    EXPECT_TRUE(same_problems(read.problems, problems));
    EXPECT_EQ(read.kept, kept);

    // A holder or digits holding what would end the line or the field:
    // replaced, so the line still reads as one problem; a Ctrl-Z in the
    // holder is a byte like any other, and reads back.
    const std::vector<Problem> odd = {
        {"12\x1a"
         "4567890",
         5, "A,B\rC\nD\x1a", "23"}};
    const std::string text = format_data_file(odd, {});
    read = parse_data_file(text);
    expect_problems(read.problems, {{"12?4567890", 5, "A.B?C?D\x1a  ", "23"}});
    EXPECT_EQ(read.kept, "");
}

// A huge problem line is read from its first bytes and the rest passed
// over; a huge blank line is not held; a kept line too long to hold is
// counted, not cut, and so is one behind blanks of too many kinds.
TEST(RecordFormat, HugeLinesAreReadInBoundedMemory) {
    const std::string chunk(1024 * 1024, 'x');
    const std::string nuls(1024 * 1024, '\0');
    DataFileParser parser;
    const long before = peak_resident_kib();
    parse_data_chunk(parser, HEADER + P1 + ",");
    for (int i = 0; i < 50; ++i) {
        parse_data_chunk(parser, chunk);
        ASSERT_TRUE(parser_passes_over_line(parser));
    }
    parse_data_chunk(parser, "\r\n");
    for (int i = 0; i < 50; ++i) {
        parse_data_chunk(parser, nuls);
        ASSERT_TRUE(parser_passes_over_line(parser));
    }
    ASSERT_GT(before, 0);
    EXPECT_LT(peak_resident_kib() - before, 4 * 1024) << "KiB more at the peak";
    parse_data_chunk(parser, "\r\nnote\r\n" + P2 + "\r\nk");
    parse_data_chunk(parser, chunk);
    EXPECT_FALSE(parser_passes_over_line(parser));  // held for `kept`
    for (std::size_t held = 0; held <= KEPT_LIMIT; held += chunk.size()) parse_data_chunk(parser, chunk);
    EXPECT_TRUE(parser_passes_over_line(parser));
    std::string blanks(LINE_LIMIT, ' ');
    for (std::size_t run = 0; run < 100; ++run) blanks += run % 2 ? " " : "\t";
    parse_data_chunk(parser, "\r\n" + blanks + "x\r\n" + P1);
    DataFileContents contents = finish_data_parse(parser);
    expect_problems(contents.problems, {E1, E2, E1});
    EXPECT_EQ(contents.kept, "note\r\n");
    EXPECT_EQ(contents.kept_lost, 2u);
}
