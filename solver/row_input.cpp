/*
 * Cuts the bytes of a file descriptor into rows. read_row pulls single bytes through next_byte,
 * which has refill read another piece once the buffer is used up. The position in RowInput lasts
 * between calls, so bytes read past one line end begin the next row.
 */
#include "solver/row_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kel {

namespace {

constexpr std::size_t READ_SIZE = 1 << 16;

// Fills the empty buffer; false at the end of input or a failed read.
bool refill(RowInput& input) {
    if (input.ended) return false;
    pollfd ready{input.fd, POLLIN, 0};
    // A poll that fails flushes too, so it cannot hold an answer back.
    if (::poll(&ready, 1, 0) != 1) std::fflush(input.answers);
    for (;;) {
        const ssize_t got = ::read(input.fd, input.buffer.get(), READ_SIZE);
        if (got > 0) {
            input.at = 0;
            input.end = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) input.error = errno;
        input.ended = true;
        return false;
    }
}

inline int next_byte(RowInput& input) {
    if (input.at == input.end && !refill(input)) return -1;
    return static_cast<unsigned char>(input.buffer[input.at++]);
}

}  // namespace

RowInput row_input(int fd, std::FILE* answers) {
    RowInput input;
    input.fd = fd;
    input.answers = answers;
    input.buffer = std::make_unique<char[]>(READ_SIZE);
    return input;
}

bool read_row(RowInput& input, InputRow& row) {
    row.text.clear();
    row.overlong = false;
    bool any = false, overflowed = false, overflow_cr = false;
    int c;
    while ((c = next_byte(input)) != -1 && c != '\n') {
        any = true;
        if (row.text.empty() && is_blank(c)) continue;
        if (row.text.size() < ROW_CAPACITY) {
            row.text.push_back(static_cast<char>(c));
            continue;
        }
        // Past the capacity only blanks, tabs and the CR of the line end
        // may follow.
        overflowed = true;
        // A CR may only be the last byte here: 4096 bytes, CR and LF still fit, but a blank after
        // that CR makes the row overlong.
        if (overflow_cr || !(is_blank(c) || c == '\r')) row.overlong = true;
        overflow_cr = c == '\r';
    }
    if (c == -1 && !any) return false;
    // After an overflow, a CR at the end of the stored text was followed by more bytes, so it is
    // no part of the line end.
    if (!overflowed && !row.text.empty() && row.text.back() == '\r') row.text.pop_back();
    while (!row.text.empty() && is_blank(row.text.back())) row.text.pop_back();
    return true;
}

}  // namespace kel
