/*
 * Feeds scripted terminal bytes to a KeyDecoder and compares the key codes that come out with a
 * table. A case is a list of deliveries, each a run of bytes followed by a pause, because the
 * meaning of an Esc depends on the time that passes after it as well as on the bytes. The one test
 * gives each case its own decoder, calls decode_bytes and decode_pause in turn for every delivery,
 * and ends with one long pause. After that the decoder must have nothing pending, whatever the
 * input was.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keyboard.h"

using namespace kel;

namespace {

// An extended key is one number, EXTENDED_KEY plus a scan number, so it cannot be confused with a
// plain character in the expected lists. The sum is an int, hence the cast.
constexpr std::uint16_t ext(int scan) { return static_cast<std::uint16_t>(EXTENDED_KEY + scan); }
constexpr std::uint16_t UP = ext(72), DOWN = ext(80), LEFT = ext(75), RIGHT = ext(77);
constexpr std::uint16_t HOME = ext(71), END = ext(79), INSERT = ext(82), DEL = ext(83);
constexpr std::uint16_t PAGE_UP = ext(73), PAGE_DOWN = ext(81);
constexpr std::uint16_t F1 = ext(59), F2 = ext(60), F3 = ext(61), F4 = ext(62), F5 = ext(63);
constexpr std::uint16_t F6 = ext(64), F7 = ext(65), F8 = ext(66), F9 = ext(67), F10 = ext(68);
constexpr std::uint16_t F11 = ext(133), F12 = ext(134), SHIFT_TAB = ext(15), CENTRE = ext(76);

// Bytes that arrive together, then the time that passes before the next.
struct Delivery {
    std::string bytes;
    // Passed to decode_pause after the bytes, even when it is 0. The cases place it around
    // ESC_WAIT_MS: one millisecond less and "[A" still completes UP, exactly ESC_WAIT_MS and the
    // Esc has already become key 27.
    int pause_ms = 0;
};

struct DecodeCase {
    const char* name;
    std::vector<Delivery> deliveries;
    std::vector<std::uint16_t> keys;  // after the last delivery and a long pause
    // Copied to the decoder before the first byte. The two cases that set it have their bytes read
    // as Shift-JIS, where 0x82 0xA0 is one key and 0xB1 a half-width one.
    bool shift_jis = false;
};

// Modifiers move function keys to other scan numbers: ESC [1;2P is Shift-F1, ext(84), with Ctrl
// (5) it is ext(94), and F5 with Alt (3) is ext(108). Arrows and editing keys ignore the modifier.
// In "huge parameter", 4294967307 is 2^32 + 11, so a parameter that wrapped at 32 bits would be
// taken for 11, which is F1. The strings are split where a hex escape would swallow the next
// letter, as in "\xb1" "a", and the one holding a NUL is built with its length.
const DecodeCase CASES[] = {
    {"plain keys", {{"aZ5 \r\t\x03\x1a"}}, {'a', 'Z', '5', ' ', 13, 9, 3, 26}},
    {"both backspaces", {{"\x7f\x08"}}, {8, 8}},
    {"ctrl-space is no key", {{std::string("a\0b", 3)}}, {'a', 'b'}},
    {"arrows, CSI", {{"\x1b[A\x1b[B\x1b[D\x1b[C"}}, {UP, DOWN, LEFT, RIGHT}},
    {"arrows, SS3", {{"\x1bOA\x1bOB\x1bOD\x1bOC"}}, {UP, DOWN, LEFT, RIGHT}},
    {"arrows with modifiers", {{"\x1b[1;5C\x1b[1;2A"}}, {RIGHT, UP}},
    {"F1-F4, SS3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {F1, F2, F3, F4}},
    {"F1-F5, CSI", {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}}, {F1, F2, F3, F4, F5}},
    {"F1-F5, Linux console", {{"\x1b[[A\x1b[[E"}}, {F1, F5}},
    {"F1 with an unknown modifier", {{"\x1b[1;1P\x1bO1Q"}}, {F1, F2}},
    {"shifted F1-F5, CSI and SS3",
     {{"\x1b[1;2P\x1b[1;2S\x1bO2P\x1bO2Q\x1b[15;2~\x1b[11;2~"}},
     {ext(84), ext(87), ext(84), ext(85), ext(88), ext(84)}},
    {"F1-F5 with Ctrl or Alt", {{"\x1b[1;5P\x1b[15;3~\x1b[1;6R"}}, {ext(94), ext(108), ext(96)}},
    {"st's Delete and Insert", {{"\x1b[P\x1b[4h\x1b[1P\x1b[4l\x1b[3h"}}, {DEL, INSERT, F1}},
    {"home and end",
     {{"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"}},
     {HOME, HOME, HOME, HOME, END, END, END, END}},
    {"editing keys", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[3;5~"}}, {INSERT, DEL, PAGE_UP, PAGE_DOWN, DEL}},
    {"sequence split over reads", {{"\x1b", 5}, {"[", 5}, {"1", 5}, {"5~"}}, {F5}},
    {"lone Esc after the wait", {{"\x1b", ESC_WAIT_MS}, {"x"}}, {27, 'x'}},
    {"Esc before the wait", {{"\x1b", ESC_WAIT_MS - 1}, {"[A"}}, {UP}},
    {"Esc after the wait, then text", {{"\x1b", ESC_WAIT_MS + 10}, {"[A"}}, {27, '[', 'A'}},
    {"lone Esc at the end", {{"\x1b"}}, {27}},
    {"Esc and a letter at once", {{"\x1bS\x1bx"}}, {27, 'S', 27, 'x'}},
    {"Esc Esc", {{"\x1b\x1b"}}, {27, 27}},
    {"Esc before a sequence", {{"\x1b\x1b[B"}}, {27, DOWN}},
    {"Esc and a character", {{"\x1b\xe3\x81\x82"}}, {27, 0x82A0}},
    {"F6-F12",
     {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~\x1b[24;5~"}},
     {F6, F7, F8, F9, F10, F11, F12, F12}},
    {"F13-F20 as shifted F3-F10", {{"\x1b[25~\x1b[29~\x1b[31~\x1b[34~"}}, {ext(86), ext(89), ext(90), ext(93)}},
    {"shift-tab and keypad 5", {{"\x1b[Z\x1b[9;2u\x1b[E\x1bOE\x1b[G"}}, {SHIFT_TAB, SHIFT_TAB, CENTRE, CENTRE, CENTRE}},
    {"application keypad",
     {{"\x1bOp\x1bOq\x1bOu\x1bOy\x1bOM\x1bOI\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX\x1bO5t"}},
     {'0', '1', '5', '9', 13, 9, '*', '+', ',', '-', '.', '/', '=', '4'}},
    {"CSI u",
     {{"\x1b[13u\x1b[27u\x1b[9u\x1b[127u\x1b[48u\x1b[57u\x1b[13;1u\x1b[110;1u\x1b[32u"}},
     {13, 27, 9, 8, '0', '9', 13, 'n', ' '}},
    {"CSI u with ctrl and shift", {{"\x1b[97;5u\x1b[107;5u\x1b[110;2u\x1b[53;3u\x1b[64;5u"}}, {1, 11, 'N', '5'}},
    {"CSI u keypad and characters", {{"\x1b[57399u\x1b[57404u\x1b[57414u\x1b[12354u"}}, {'0', '5', 13, 0x82A0}},
    {"modifyOtherKeys",
     {{"\x1b[27;1;13~\x1b[27;5;97~\x1b[27;2;9~\x1b[27;1;27~\x1b[27;1;48~\x1b[27;2;127~"}},
     {13, 1, SHIFT_TAB, 27, '0', 8}},
    {"unknown coded keys",
     {{"\x1b[57358u\x1b[0u\x1b[1:2u\x1b[13;1;1u\x1b[28;1;13~\x1b[27;1~\x1b[55296u\x1b[99999999u"}},
     {}},
    {"unknown sequences dropped whole", {{"\x1b[99~\x1b[200~\x1b[?1;2c\x1bOz\x1b[[Z\x1b[2;3;4A\x1b[5A\x1bO;P"}}, {}},
    {"huge parameter", {{"\x1b[99999999999999~\x1b[4294967307~y"}}, {'y'}},
    {"over-long sequence", {{"\x1b[" + std::string(100, '1') + "~x"}}, {'x'}},
    {"unfinished sequences at the end", {{"\x1b["}}, {}},
    {"unfinished SS3 at the end", {{"\x1bO"}}, {}},
    {"sequence broken by another", {{"\x1b[1\x1b[B"}}, {DOWN}},
    {"sequence broken by a control key", {{"\x1b[1\r"}}, {13}},
    {"full-width and half-width", {{"あ★ｱｶﾞ"}}, {0x82A0, 0x819A, 0xB1, 0xB6, 0xDE}},
    {"character split over reads", {{"\xe3", 5}, {"\x81", 5}, {"\x82"}}, {0x82A0}},
    {"no CP932 form", {{"é😀€x"}}, {'x'}},
    {"invalid UTF-8", {{"\xff\x80\xbf\xc0\xaf\xc1\xbf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf8x"}}, {'x'}},
    {"truncated UTF-8", {{"\xe3\x81("}}, {'('}},
    {"truncated UTF-8 at the end", {{"a\xe3\x81"}}, {'a'}},
    {"Shift-JIS terminal",
     {{"\x82\xa0\xb1"
       "a\x82",
       5},
      {"\xa2\xfd\x80"}},
     {0x82A0, 0xB1, 'a', 0x82A2},
     true},
    {"Shift-JIS lead without trail", {{"\x82\x0d"}}, {13}, true},
};

TEST(KeyDecoder, TerminalBytesBecomeRawKeyCodes) {
    for (const DecodeCase& c : CASES) {
        // A sequence left unfinished by one case must not join the bytes of the next.
        KeyDecoder decoder;
        decoder.shift_jis = c.shift_jis;
        KeyCodes keys;
        for (const Delivery& d : c.deliveries) {
            // The same list goes into every call, so the decoder has to append to it; clearing it
            // would lose the keys of earlier deliveries.
            decode_bytes(decoder, d.bytes, keys);
            decode_pause(decoder, d.pause_ms, keys);
        }
        // Long enough to settle whatever is still open: a lone Esc comes out as 27, while an
        // unfinished "\x1b[" or a truncated character gives no key.
        decode_pause(decoder, 1000, keys);
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_FALSE(decoder_waiting(decoder)) << c.name;
    }
}

}  // namespace
