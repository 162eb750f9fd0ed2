#include "terminal/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/key_decoder.h"
#include "terminal/stop_signals.h"
#include "terminal/timing.h"

namespace kel {

namespace {

constexpr std::int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
constexpr std::int64_t ESC_WAIT_NANOSECONDS = ESC_WAIT_MS * NANOSECONDS_PER_MILLISECOND;

// The pipe that wakes the key wait for anything but a stop (which has a
// pipe of its own).
int wake_read = -1;
int wake_write = -1;

bool input_ended = false;

// Scripted input for tests instead of standard input.
bool scripted = false;
std::string script;

KeyDecoder decoder;
std::deque<std::uint16_t> decoded;
std::int64_t last_byte_time = 0;  // on the wait clock

void drain_pipe(int fd) {
    char bytes[16];
    while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {}
}

// The stop policy hears of the end once the last key before it is taken.
void tell_input_end() { note_input_end(input_ended && decoded.empty()); }

void reset_decoder() {
    decoder = KeyDecoder{};
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;
}

// Sleeps in poll(2) until standard input may have bytes, a stop came in
// or the key wait was woken; true when the input is readable (or at its
// end).
bool sleep_for_input(int& poll_error) {
    const int stop_read = stop_wake_fd();
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {stop_read, POLLIN, 0}, {wake_read, POLLIN, 0}};
    int ready = poll(fds, 3, -1);
    poll_error = ready < 0 ? errno : 0;
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) drain_pipe(stop_read);
    if (fds[2].revents & POLLIN) drain_pipe(wake_read);
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void take_bytes(std::string_view bytes) {
    KeyCodes keys;
    decode_bytes(decoder, bytes, keys);
    decoded.insert(decoded.end(), keys.begin(), keys.end());
    last_byte_time = wait_clock_now();
}

// Reads what standard input has waiting, without blocking: one read of
// at most a small buffer, so a long paste does not pile up in memory.
void read_waiting_bytes() {
    if (input_ended) return;
    if (scripted) {
        take_bytes(script);
        script.clear();
        input_ended = true;
        return;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&in, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return;
    char buffer[64];
    ssize_t n;
    do n = read(STDIN_FILENO, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n > 0) take_bytes(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || errno != EAGAIN) input_ended = true;  // end of file, hang-up, closed
}

// A sequence or character is half received: wait briefly for the rest.
// A lone Esc becomes Esc only when nothing follows within ESC_WAIT_MS of
// the wait clock.
void finish_waiting_sequence() {
    while (decoded.empty() && decoder_waiting(decoder)) {
        KeyCodes keys;
        const std::int64_t elapsed = wait_clock_now() - last_byte_time;
        if (input_ended || elapsed >= ESC_WAIT_NANOSECONDS) {
            decode_pause(decoder, ESC_WAIT_MS, keys);
            decoded.insert(decoded.end(), keys.begin(), keys.end());
            return;
        }
        console_flush();
        // Rounded up, so the wait does not end before the clock's deadline.
        const std::int64_t left = ESC_WAIT_NANOSECONDS - elapsed;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>((left + NANOSECONDS_PER_MILLISECOND - 1) / NANOSECONDS_PER_MILLISECOND)) > 0)
            read_waiting_bytes();
    }
}

}  // namespace

void console_input_start() {
    scripted = false;
    reset_decoder();
    int fds[2];
    if (wake_read < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read = fds[0];
        wake_write = fds[1];
    }
}

std::uint16_t console_take_key() {
    // A stop is acted on before the next key, however many keys keep coming.
    if (stop_signal_pending()) handle_pending_stop();
    if (decoded.empty()) {
        read_waiting_bytes();
        finish_waiting_sequence();
    }
    std::uint16_t key = 0;
    if (!decoded.empty()) {
        key = decoded.front();
        decoded.pop_front();
    }
    tell_input_end();
    return key;
}

void console_wait_for_input() {
    console_flush();
    if (scripted || input_ended || stop_signal_pending() || !decoded.empty()) return;
    int poll_error = 0;
    sleep_for_input(poll_error);
}

void wake_key_wait() {
    if (wake_write >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(wake_write, &byte, 1);
    }
}

void console_drop_input() {
    int poll_error = 0;
    if (sleep_for_input(poll_error)) {
        char dropped[64];
        ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) input_ended = true;
    } else if (poll_error != 0 && poll_error != EINTR) {
        input_ended = true;  // the input cannot be waited on
    }
    tell_input_end();
}

bool console_input_ended() { return input_ended; }

void script_console_input(std::string_view terminal_bytes) {
    scripted = true;
    script.assign(terminal_bytes);
    input_ended = false;
    reset_decoder();
    decoded.clear();
    tell_input_end();
}

bool console_input_scripted() { return scripted; }

}  // namespace kel
