#include "tests/support/key_script.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "puzzle/play_state.h"
#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/key_decoder.h"
#include "terminal/keyboard.h"
#include "tests/support/screen_capture.h"

namespace kel {

namespace {

// The script of the run under way; the key source's functions reach it here.
struct Script {
    const std::vector<KeyStep>* steps = nullptr;
    std::size_t next = 0;         // the step handed over at the next wait
    std::deque<KeyCode> waiting;  // keys handed over, not yet taken
    const ScreenCapture* capture = nullptr;
    TerminalModel screen;  // the output so far
    std::size_t fed = 0;
    bool shown_each = true;
    std::vector<TerminalModel>* at_waits = nullptr;
};

Script* script = nullptr;

KeyCode take_key() {
    if (script->waiting.empty()) return 0;
    KeyCode key = script->waiting.front();
    script->waiting.pop_front();
    return key;
}

void hand_over_next_step() {
    Script& s = *script;
    model_feed(s.screen, std::string_view(s.capture->written).substr(s.fed));
    s.fed = s.capture->written.size();
    s.at_waits->push_back(s.screen);
    if (!s.screen.cursor_visible) {
        s.shown_each = false;
        ADD_FAILURE() << "the cursor is hidden while the program waits for key step " << s.next + 1;
    }
    if (s.next == s.steps->size()) {
        std::fprintf(stderr, "\nthe key script ran out while the program waited for a key; the screen:\n%s\n",
                     model_dump(s.screen).c_str());
        std::abort();
    }
    if (s.next > 0) {
        const KeyStep& before = (*s.steps)[s.next - 1];
        if (before.row != 0) {
            auto shown = model_reads(s.screen, before.row, before.column, before.text);
            if (!shown) {
                s.shown_each = false;
                ADD_FAILURE() << "before key step " << s.next + 1 << " of " << s.steps->size() << ": "
                              << shown.message() << "\n"
                              << model_dump(s.screen);
            }
        }
    }
    // The step's bytes arrive together; an Esc or sequence they leave
    // unfinished is complete once nothing follows (the next step waits
    // for the program).
    KeyDecoder decoder;
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;
    KeyCodes keys;
    decode_bytes(decoder, (*s.steps)[s.next].keys, keys);
    decode_pause(decoder, ESC_WAIT_MS, keys);
    s.waiting.insert(s.waiting.end(), keys.begin(), keys.end());
    ++s.next;
}

constexpr TestKeySource SCRIPTED_KEYS{take_key, hand_over_next_step};

// A screen that ends the program (Esc at the main menu) would end the test
// process with exit code 0 and pass for a success: it fails instead.
void ended_during_script() {
    if (script == nullptr) return;
    std::fputs("\nthe program ended while its keys came from a key script\n", stderr);
    std::_Exit(1);
}

}  // namespace

ScriptedRun run_with_keys(const std::function<void()>& screen, const std::vector<KeyStep>& steps) {
    static const bool watching_exit = std::atexit(ended_during_script) == 0;
    (void)watching_exit;
    ScriptedRun run;
    Script s;
    s.steps = &steps;
    s.at_waits = &run.at_waits;
    {
        ScreenCapture capture;
        s.capture = &capture;
        script = &s;
        set_key_source_for_test(&SCRIPTED_KEYS);
        screen();
        set_key_source_for_test(nullptr);
        script = nullptr;
        console_flush();
        run.written = capture.written;
    }
    run.finished = s.shown_each && s.next == steps.size();
    return run;
}

ScriptedRun run_with_keys(const std::function<void()>& screen, const std::vector<std::string>& keys) {
    std::vector<KeyStep> steps;
    for (const std::string& key : keys) steps.push_back(KeyStep{key, 0, 0, ""});
    return run_with_keys(screen, steps);
}

TerminalModel run_screen(const ScriptedRun& run, AmbiguousWidth width) {
    TerminalModel model;
    model.ambiguous = width;
    model_feed(model, ScreenCapture::cleared_by_the_program());
    model_feed(model, run.written);
    return model;
}

std::string play_row_digits() {
    std::string digits;
    for (int k = 1; k <= 10; ++k)
        digits.push_back(play.row.cell[k] == 10 ? '0' : static_cast<char>('0' + play.row.cell[k]));
    return digits;
}

}  // namespace kel
