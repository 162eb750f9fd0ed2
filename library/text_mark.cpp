#include "library/text_mark.h"

#include <algorithm>
#include <cstring>

namespace kel {

namespace {

// A lone 0x1A at `at`: in a front-marked file without a TEXT_MARK so far,
// the text starts after it (the older form); elsewhere it is text.
void lone_mark(TextScan& scan, std::uint64_t at, const TextSink& sink) {
    if (scan.front_marked && !scan.mark_seen) {
        sink.restart(sink.context);
        scan.text_begin = at + 1;
        return;
    }
    sink.text(sink.context, std::string_view(&FRONT_MARK, 1));
}

// A TEXT_MARK at [at, at + its size).
void whole_mark(TextScan& scan, std::uint64_t at, const TextSink& sink) {
    if (scan.front_marked) {
        scan.mark_seen = true;
        sink.restart(sink.context);
        scan.text_begin = at + TEXT_MARK.size();
        return;
    }
    scan.ended = true;
    scan.text_end = at;
}

// The held bytes are no mark after all: out as text.
void release_held(TextScan& scan, const TextSink& sink) {
    if (scan.held.empty()) return;
    const std::string held = std::move(scan.held);
    scan.held.clear();
    lone_mark(scan, scan.offset - held.size(), sink);
    // A beginning of TEXT_MARK holds 0x1A only at its first byte.
    if (held.size() > 1) sink.text(sink.context, std::string_view(held).substr(1));
}

}  // namespace

void scan_text(TextScan& scan, std::string_view bytes, const TextSink& sink) {
    if (scan.ended || bytes.empty()) return;
    if (!scan.started) {
        scan.started = true;
        scan.front_marked = bytes.front() == FRONT_MARK;
    }
    while (!bytes.empty() && !scan.ended) {
        if (!scan.held.empty()) {
            // Go on with a mark begun before.
            std::size_t take = 0;
            while (take < bytes.size() && scan.held.size() + take < TEXT_MARK.size() &&
                   bytes[take] == TEXT_MARK[scan.held.size() + take])
                ++take;
            scan.held.append(bytes.substr(0, take));
            scan.offset += take;
            bytes.remove_prefix(take);
            if (scan.held.size() == TEXT_MARK.size()) {
                scan.held.clear();
                whole_mark(scan, scan.offset - TEXT_MARK.size(), sink);
            } else if (!bytes.empty()) {
                release_held(scan, sink);
            }
            continue;
        }
        const void* found = std::memchr(bytes.data(), FRONT_MARK, bytes.size());
        const std::size_t text =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
        if (text > 0) sink.text(sink.context, bytes.substr(0, text));
        scan.offset += text;
        bytes.remove_prefix(text);
        if (bytes.empty()) break;
        scan.held.push_back(FRONT_MARK);
        ++scan.offset;
        bytes.remove_prefix(1);
    }
}

void scan_hole(TextScan& scan, std::uint64_t count, const TextSink& sink) {
    if (scan.ended || count == 0) return;
    scan.started = true;  // a hole first: the first byte is NUL
    release_held(scan, sink);
    scan.offset += count;
}

void finish_text(TextScan& scan, const TextSink& sink) {
    if (scan.ended) return;
    release_held(scan, sink);
    scan.ended = true;
    scan.text_end = scan.offset;
}

}  // namespace kel
