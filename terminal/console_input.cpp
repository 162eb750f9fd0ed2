#include "terminal/console_input.h"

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
#include "terminal/wake_pipe.h"

namespace kel {

namespace {

constexpr std::int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
constexpr std::int64_t ESC_WAIT_NANOSECONDS = ESC_WAIT_MS * NANOSECONDS_PER_MILLISECOND;

// The pipe that wakes the key wait for anything but a stop (which has a
// pipe of its own).
WakePipe wake_pipe;

// Scripted input for tests instead of standard input.
bool scripted = false;
std::string script;

KeyDecoder decoder;
std::deque<std::uint16_t> decoded;
std::int64_t last_byte_time = 0;  // on the wait clock

// A read of standard input that returned n: the input has ended (end of
// file, hang-up, closed, any error but "nothing yet" or an interruption).
bool read_ended(ssize_t n) { return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR); }

void reset_decoder() {
    decoder = KeyDecoder{};
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;
}

// Sleeps in poll(2) until standard input may have bytes, a stop came in
// or the key wait was woken; true when the input is readable (or at its
// end).
bool sleep_for_input(int& poll_error) {
    const int stop_read = stop_wake_fd();
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {stop_read, POLLIN, 0}, {wake_pipe.read_end, POLLIN, 0}};
    int ready = poll(fds, 3, -1);
    poll_error = ready < 0 ? errno : 0;
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) drain_wake_pipe(stop_read);
    if (fds[2].revents & POLLIN) drain_wake_pipe(wake_pipe.read_end);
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
    if (input_has_ended()) return;
    if (scripted) {
        take_bytes(script);
        script.clear();
        note_input_end(true);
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
    else if (read_ended(n)) note_input_end(true);
}

// A sequence or character is half received: wait briefly for the rest.
// A lone Esc becomes Esc only when nothing follows within ESC_WAIT_MS of
// the wait clock.
void finish_waiting_sequence() {
    while (decoded.empty() && decoder_waiting(decoder)) {
        KeyCodes keys;
        const std::int64_t elapsed = wait_clock_now() - last_byte_time;
        if (input_has_ended() || elapsed >= ESC_WAIT_NANOSECONDS) {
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
    open_wake_pipe(wake_pipe);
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
    return key;
}

void console_wait_for_input() {
    console_flush();
    if (scripted || input_has_ended() || stop_signal_pending() || !decoded.empty()) return;
    int poll_error = 0;
    sleep_for_input(poll_error);
}

void wake_key_wait() { wake(wake_pipe); }

void console_drop_input() {
    int poll_error = 0;
    if (sleep_for_input(poll_error)) {
        char dropped[64];
        ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
        if (read_ended(n)) note_input_end(true);
    } else if (poll_error != 0 && poll_error != EINTR) {
        note_input_end(true);  // the input cannot be waited on
    }
}

void script_console_input(std::string_view terminal_bytes) {
    scripted = true;
    script.assign(terminal_bytes);
    note_input_end(false);
    reset_decoder();
    decoded.clear();
}

bool console_input_scripted() { return scripted; }

}  // namespace kel
