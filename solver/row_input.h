// Rows of standard input, one a line, read in large pieces. Before a read
// that would wait for more input the answers so far are sent, so whoever
// writes a row and waits for its answer gets it at once, while a pipe full
// of rows is still answered in large writes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kel {

// Bytes of a row kept past its leading blanks; a row with more is refused
// by its length alone.
constexpr std::size_t ROW_CAPACITY = 4096;

struct RowInput {
    int fd = 0;
    std::FILE* answers = nullptr;  // flushed before a read that would wait
    std::unique_ptr<char[]> buffer;
    std::size_t at = 0, end = 0;
    bool ended = false;
    int error = 0;  // errno of a read that failed, 0 if none
};

RowInput row_input(int fd, std::FILE* answers);

struct InputRow {
    std::string text;       // without its line end and the blanks and tabs around it
    bool overlong = false;  // more than ROW_CAPACITY bytes of it
};

// One line, ended by LF, CR LF or the end of input; false at the end (or
// after a failed read, which leaves `error` set). Bytes past ROW_CAPACITY
// are looked at, not kept.
bool read_row(RowInput& input, InputRow& row);

// Blanks and tabs, which are dropped around a row.
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }

}  // namespace kel
