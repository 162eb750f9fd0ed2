#include "library/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "library/library.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

namespace {

constexpr std::string_view LINE_END = "\r\n";

// Shift-JIS codes of the double-byte characters the words share with the
// single-byte delimiters.
constexpr std::uint16_t FULL_WIDTH_SPACE = 0x8140;
constexpr std::uint16_t IDEOGRAPHIC_COMMA = 0x8141;
constexpr std::uint16_t FULL_WIDTH_COMMA = 0x8143;
constexpr std::uint16_t FULL_WIDTH_MINUS = 0x817C;
constexpr unsigned char HALF_WIDTH_COMMA = 0xA4;

bool is_delimiter(std::uint16_t code) {
    return code <= 0x20 || code == ',' || code == HALF_WIDTH_COMMA || code == FULL_WIDTH_SPACE ||
           code == IDEOGRAPHIC_COMMA || code == FULL_WIDTH_COMMA;
}

bool is_space(std::uint16_t code) { return code == ' ' || code == FULL_WIDTH_SPACE; }

// Reads a file line by line: a line ends at LF, and a CR just before the
// LF is dropped. Lines of any length and any bytes; the end of the file
// ends the last line even without a line end.
struct LineReader {
    int fd = -1;
    char buffer[8192];
    std::size_t filled = 0;
    std::size_t next = 0;
    bool at_end = false;
    bool failed = false;
};

// False once the file is used up (or a read failed: `failed`).
bool read_file_line(LineReader& reader, std::string& line) {
    line.clear();
    bool got_any = false;
    for (;;) {
        if (reader.next == reader.filled) {
            if (reader.at_end) break;
            ssize_t n = read(reader.fd, reader.buffer, sizeof reader.buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reader.failed = true;
                reader.at_end = true;
                return false;
            }
            if (n == 0) {
                reader.at_end = true;
                break;
            }
            reader.filled = static_cast<std::size_t>(n);
            reader.next = 0;
        }
        got_any = true;
        std::string_view rest(reader.buffer + reader.next, reader.filled - reader.next);
        std::size_t lf = rest.find('\n');
        if (lf == std::string_view::npos) {
            line.append(rest);
            reader.next = reader.filled;
            continue;
        }
        line.append(rest.substr(0, lf));
        reader.next += lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    return got_any;
}

// One problem from its data line. A field longer than its capacity (digits
// over 10 bytes, a solution over 20) leaves the field as it was, empty,
// like any text that does not fit; a record that is not a number, or too
// large for the 16-bit field (or negative), reads as 0; the holder takes
// the characters that fit whole into its 10 bytes.
void read_problem_line(std::string_view line, Problem& problem) {
    next_word(line);  // the problem number: the order of the lines decides
    ParsedNumber record = parse_number(next_word(line));
    problem.record = record.ok && record.value >= 0 && record.value <= 0xFFFF
                         ? static_cast<std::uint16_t>(record.value)
                         : 0;
    assign_text(problem.digits, next_word(line), DIGITS_LENGTH);
    problem.holder = read_name_field(line);
    assign_text(problem.solution, next_word(line), SOLUTION_CAPACITY);
}

void append_right_justified(std::string& out, int value, int width) {
    char field[16];
    std::snprintf(field, sizeof field, "%*d", width, value);
    out += field;
}

// The whole file for problems 1 to `count`.
std::string file_contents(int count) {
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(count) * 51);
    out += data_file_header();
    out += LINE_END;
    for (int n = 1; n <= count; ++n) {
        const Problem& problem = library.problems[n];
        append_right_justified(out, n, 3);
        out += ',';
        append_right_justified(out, problem.record, 2);
        out += ',';
        out += problem.digits;
        out += ',';
        // A record whose holder has not been named yet (the terminal went
        // away during the name entry) still gets its ten-byte field.
        out += problem.holder;
        if (problem.holder.size() < NAME_WIDTH) out.append(NAME_WIDTH - problem.holder.size(), ' ');
        out += ',';
        out += problem.solution;
        out += LINE_END;
    }
    return out;
}

SaveResult result_of_errno(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: return SaveResult::PATH_NOT_FOUND;
        case EMFILE: case ENFILE: return SaveResult::TOO_MANY_FILES;
        default: return SaveResult::CREATE_FAILED;
    }
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a save replaces: KEL.DAT itself, or the file its chain of
// symbolic links ends at (which need not exist yet), so the link stays.
bool resolve_target(std::string& path, int& error) {
    path = std::string(DATA_FILE_NAME);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return true;  // a new file
            error = errno;
            return false;
        }
        if (!S_ISLNK(info.st_mode)) return true;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        if (static_cast<std::size_t>(n) >= link.size()) continue;  // grew meanwhile: read again
        link.resize(static_cast<std::size_t>(n));
        path = !link.empty() && link.front() == '/' ? link : directory_of(path) + "/" + link;
    }
    error = ELOOP;
    return false;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `contents` to a new file beside `target` and renames it over the
// target, so the old file stays whole until the new one is complete on
// disk. Returns 0 or the errno of the step that failed.
int replace_file(const std::string& target, std::string_view contents) {
    std::string directory = directory_of(target);
    int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return errno;

    std::string temporary = target + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        close(dir_fd);
        return error;
    }

    // The permission bits of the file replaced, or those a newly created
    // file would get.
    struct stat old_file;
    mode_t mode;
    if (stat(target.c_str(), &old_file) == 0) {
        mode = old_file.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    int error = 0;
    if (fchmod(fd, mode) != 0 || !write_all(fd, contents) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        close(dir_fd);
        return error;
    }
    // The rename is durable once the directory is; a file system that
    // cannot sync directories says EINVAL, and the rename stands.
    if (fsync(dir_fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    close(dir_fd);
    return error;
}

void clear_problems() {
    for (Problem& problem : library.problems) problem = Problem{};
    library.problem_count = 0;
    library.records_total = 0;
}

}  // namespace

std::string_view data_file_header() {
    static const std::string header = std::string(DATA_FILE_HEADER) + std::string(title_text());
    return header;
}

std::string_view next_word(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        CharCode c = char_code_at(text, i);
        if (!is_delimiter(c.code)) break;
        i += c.length;
    }
    std::size_t start = i;
    while (i < text.size()) {
        CharCode c = char_code_at(text, i);
        if (is_delimiter(c.code)) break;
        i += c.length;
    }
    std::string_view word = text.substr(start, i - start);
    text.remove_prefix(i);
    return word;
}

ParsedNumber parse_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty()) {
        CharCode first = char_code_at(text, 0);
        if (first.code == '-' || first.code == FULL_WIDTH_MINUS) {
            negative = true;
            i = first.length;
        }
    }
    // Spaces at both ends go; the end is found walking forward, so a trail
    // byte is never taken for a space of its own.
    while (i < text.size() && is_space(char_code_at(text, i).code)) i += char_code_at(text, i).length;
    std::size_t end = i;
    for (std::size_t j = i; j < text.size();) {
        CharCode c = char_code_at(text, j);
        j += c.length;
        if (!is_space(c.code)) end = j;
    }
    if (i == end) return {};
    // Values wrap at 32 bits like the arithmetic they come from; no
    // overflow check.
    std::uint32_t value = 0;
    while (i < end) {
        CharCode c = char_code_at(text, i);
        int digit = digit_value(c.code);
        if (digit < 0) return {};
        value = value * 10 + static_cast<std::uint32_t>(digit);
        i += c.length;
    }
    if (negative) value = 0u - value;
    return {static_cast<std::int32_t>(value), true};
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

LoadResult load_library() { return load_library_from(DATA_FILE_NAME); }

LoadResult load_library_from(std::string_view path) {
    clear_problems();

    // Not blocking on the open, so a FIFO cannot hang the start; only a
    // regular file is read as the data file.
    int fd = open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::OK : LoadResult::CANNOT_OPEN;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return LoadResult::CANNOT_OPEN;
    }

    LineReader reader;
    reader.fd = fd;
    std::string line;
    read_file_line(reader, line);  // the header
    int count = 0;
    while (count < MAX_PROBLEMS && read_file_line(reader, line) && !line.empty()) {
        Problem& problem = library.problems[count + 1];
        read_problem_line(line, problem);
        library.records_total += problem.record;
        ++count;
    }
    close(fd);
    // A read that failed part way would leave records out of the library,
    // and the next save would drop them from the file: refuse the file.
    if (reader.failed) {
        clear_problems();
        return LoadResult::CANNOT_OPEN;
    }
    library.problem_count = count;
    return LoadResult::OK;
}

SaveResult save_library() {
    // The open problem (the last one, without a record) is not saved.
    int count = library.problem_count;
    if (count > 0 && library.problems[count].record == 0) --count;

    SaveResult result = SaveResult::OK;
    std::string target;
    int error = 0;
    if (!resolve_target(target, error)) {
        result = result_of_errno(error);
    } else {
        error = replace_file(target, file_contents(count));
        if (error != 0) result = result_of_errno(error);
    }
    if (result == SaveResult::OK) library.problem_count = count;
    return result;
}

std::string_view load_error_text() { return TEXT_LOAD_ERROR; }

std::string_view save_error_text(SaveResult result) {
    switch (result) {
        case SaveResult::OK: return {};
        case SaveResult::PATH_NOT_FOUND: return TEXT_PATH_NOT_FOUND;
        case SaveResult::TOO_MANY_FILES: return TEXT_TOO_MANY_FILES;
        case SaveResult::CREATE_FAILED: return TEXT_CREATE_FAILED;
    }
    return TEXT_CREATE_FAILED;
}

}  // namespace kel
