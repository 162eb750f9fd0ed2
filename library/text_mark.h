// Where the text of a data file lies, by its marks, read once here for
// the reader and for the write in place.
//
// The save's own mark, TEXT_MARK, is a Ctrl-Z (0x1A), a signature and
// another Ctrl-Z: a hand edit does not make it by chance.
// - A file whose first byte is not 0x1A holds its bytes up to its first
//   TEXT_MARK, or all of them. What follows the mark is an old text that a
//   write in place left behind. A lone 0x1A is a byte like any other.
// - A file whose first byte is 0x1A (a write in place under way) holds
//   what follows its last TEXT_MARK: the copy of the old text that such a
//   write keeps behind its mark. In a file with no TEXT_MARK (the form an
//   older write in place left, with lone marks), what follows its last
//   0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

constexpr char FRONT_MARK = '\x1a';
constexpr std::string_view TEXT_MARK = "\x1a KEL.DAT: the text ends here \x1a";

// What the text's reader is told, piece by piece in file order: bytes of
// the text, and that the text starts anew (what was given before is no
// part of it).
struct TextSink {
    void* context = nullptr;
    void (*text)(void* context, std::string_view piece) = nullptr;
    void (*restart)(void* context) = nullptr;
};

// The scan's state between chunks of the file.
struct TextScan {
    bool started = false;
    bool front_marked = false;    // the first byte is 0x1A
    bool mark_seen = false;       // a TEXT_MARK was seen (front marked only)
    bool ended = false;           // the text ended at a mark: the rest is no part of it
    std::uint64_t offset = 0;     // of the next byte of the file
    std::uint64_t text_begin = 0;  // where the text starts
    std::uint64_t text_end = 0;    // where it ends, once ended or finished
    std::string held;             // bytes at the end of a chunk that may begin a mark
};

void scan_text(TextScan& scan, std::string_view bytes, const TextSink& sink);
// `count` NUL bytes of the file not read (a hole): text, and no mark.
void scan_hole(TextScan& scan, std::uint64_t count, const TextSink& sink);
// The end of the file: what was held goes out as text.
void finish_text(TextScan& scan, const TextSink& sink);

}  // namespace kel
