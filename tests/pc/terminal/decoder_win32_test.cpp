// Windows Terminal's win32-input-mode records: keys with their real scan
// codes, the control-key state as held modifiers, and characters wrapped in
// records decoded as the sequences they form.
#include <gtest/gtest.h>

#include "decoder_util.h"
#include "pc/terminal/mousefeed.h"

namespace {

// A record: virtual key, scan code, character, down, control-key state.
std::string Record(int vk, int sc, int ch, bool down, int state = 0, int repeat = 1) {
    // All fields are written in decimal: Record(0x41, 0x1E, 'a', true) gives ESC [ 65;30;97;1;0;1
    // _.
    return "\x1b[" + std::to_string(vk) + ";" + std::to_string(sc) + ";" + std::to_string(ch) +
           ";" + (down ? "1" : "0") + ";" + std::to_string(state) + ";" + std::to_string(repeat) +
           "_";
}

// Each character as a key-down record with no virtual key, as the terminal
// passes on a sequence.
std::string Wrapped(const std::string& text) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up from becoming negative numbers in the record. The
    // key-up record that follows each character must add nothing to the unwrapped text.
    for (unsigned char c : text) out += Record(0, 0, c, true) + Record(0, 0, c, false);
    return out;
}

// A plain key's code is the scan code above the character: 0x1E and 'a' give 0x1E61. Alt drops the
// character, and some combinations have codes of their own, such as Alt+1 with 0x7800. Characters
// go through CP866, so 0x044F becomes 0xEF. State 0x09 is right Alt with left Ctrl, which is
// AltGr, and keeps the character, while 0x01 alone is plain Alt. Wrapped text has scan code 0, so
// the decoder finds it from the character: 'h' becomes 0x2368.
TEST(TermDecoderWin32, KeysBecomeBiosCodes) {
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"letter down and up",
         Record(0x41, 0x1E, 'a', true) + Record(0x41, 0x1E, 'a', false),
         {0x1E61}},
        {"Enter", Record(0x0D, 0x1C, 13, true), {0x1C0D}},
        {"Esc", Record(0x1B, 0x01, 27, true), {0x011B}},
        {"Ctrl+S", Record(0x53, 0x1F, 0x13, true, 0x08), {0x1F13}},
        {"Alt+X", Record(0x58, 0x2D, 'x', true, 0x02), {0x2D00}},
        {"Alt+1", Record(0x31, 0x02, '1', true, 0x02), {0x7800}},
        {"F1 Shift+F7 Alt+F3",
         Record(0x70, 0x3B, 0, true) + Record(0x76, 0x41, 0, true, 0x10) +
             Record(0x72, 0x3D, 0, true, 0x01),
         {0x3B00, 0x5A00, 0x6A00}},
        {"Ctrl+Home and Ctrl+PgDn",
         Record(0x24, 0x47, 0, true, 0x108) + Record(0x22, 0x51, 0, true, 0x104),
         {0x7700, 0x7600}},
        {"arrows", Record(0x26, 0x48, 0, true) + Record(0x28, 0x50, 0, true), {0x4800, 0x5000}},
        {"repeat count", Record(0x28, 0x50, 0, true, 0, 3), {0x5000, 0x5000, 0x5000}},
        {"Cyrillic with its scan code", Record(0x5A, 0x2C, 0x044F, true), {0x2CEF}},
        {"AltGr types a character", Record(0x51, 0x10, '@', true, 0x09), {0x1040}},
        {"right Alt alone stays Alt", Record(0x58, 0x2D, 'x', true, 0x01), {0x2D00}},
        {"Ctrl+Break", Record(0x03, 0x46, 0, true, 0x08), {0x0000}},
        {"wrapped text", Wrapped("hi"), {0x2368, 0x1769}},
        {"wrapped F7 sequence", Wrapped("\x1b[18~"), {0x4100}},
        {"surrogate pair outside CP866",
         Record(0, 0, 0xD83D, true) + Record(0, 0, 0xDE00, true),
         {}},
        {"lock keys", Record(0x14, 0x3A, 0, true, 0x80) + Record(0x90, 0x45, 0, true, 0x20), {}},
    };
    // Every case gets a new decoder, so no held modifier or partial sequence carries over.
    for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.what;
}

TEST(TermDecoderWin32, ModifierKeysAreHeld) {
    struct Step {
        const char* what;
        std::string bytes;
        // Expected mask after the step: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl, 0x08 Alt.
        // The record's state has a single bit, 0x10, for both Shifts, so only the scan codes 0x2A
        // and 0x36 tell them apart. That is why left Shift up, with 0x10 still set, must leave
        // 0x01.
        uint8_t held;
    } steps[] = {
        {"left Shift down", Record(0x10, 0x2A, 0, true, 0x10), 0x02},
        {"right Shift down", Record(0x10, 0x36, 0, true, 0x10), 0x03},
        {"left Shift up", Record(0x10, 0x2A, 0, false, 0x10), 0x01},
        {"right Shift up", Record(0x10, 0x36, 0, false, 0x00), 0x00},
        {"right Ctrl down", Record(0x11, 0x1D, 0, true, 0x104), 0x04},
        {"left Alt down", Record(0x12, 0x38, 0, true, 0x06), 0x0C},
        {"right Ctrl up", Record(0x11, 0x1D, 0, false, 0x102), 0x08},
        {"Caps Lock state never counts", Record(0x14, 0x3A, 0, true, 0x82), 0x08},
        {"left Alt up", Record(0x12, 0x38, 0, false, 0x80), 0x00},
        {"a key while Ctrl is stated held", Record(0x41, 0x1E, 1, true, 0x08), 0x04},
        {"a key with nothing held", Record(0x41, 0x1E, 'a', false, 0), 0x00},
    };
    // One decoder runs through all the steps, so their order matters: each expected mask builds on
    // the keys held before it. The last two steps show that an ordinary key's record also corrects
    // the mask from its state, without any Ctrl record.
    TermInput in;
    for (const Step& s : steps) {
        // Called for its feeding only; the keys returned are not checked here.
        KeysOf(in, s.bytes);
        EXPECT_EQ(in.heldModifiers, s.held) << s.what;
    }
}

// The bytes pass through two layers: the records are unwrapped into ESC [<0;5;3M and its release,
// which must then decode like reports sent directly.
TEST(TermDecoderWin32, WrappedMouseReport) {
    TermInput in;
    EXPECT_EQ(KeysOf(in, Wrapped("\x1b[<0;5;3M\x1b[<0;5;3m")), Keys{});
    EXPECT_TRUE(in.mouseReported);
    const MouseSample press = PollMouse(in);
    EXPECT_EQ(press.buttons, 1);
    EXPECT_EQ(press.col, 4);
    EXPECT_EQ(press.row, 2);
    EXPECT_EQ(PollMouse(in).buttons, 1);  // a press is seen by two polls
    // The release arrived in the same read, yet shows only at the third poll.
    EXPECT_EQ(PollMouse(in).buttons, 0);
}

TEST(TermDecoderWin32, WrappedLoneEscWaitsForTheDelay) {
    TermInput in;
    // Two records, Esc down and Esc up. The second must neither complete the pending Esc nor
    // cancel it.
    const std::string esc = Wrapped("\x1b");
    // FeedInput is called directly because KeysOf would let the delay pass before the waiting
    // state could be checked.
    FeedInput(in, esc.data(), esc.size(), 1000);
    EXPECT_TRUE(in.keys.empty());
    // The delay counts from the read that brought the records: 1000 + 25 = 1025.
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1000u + kTestEscDelay);
    // Expiry exactly at the deadline is enough to turn the waiting Esc into its key.
    ExpireInput(in, 1000 + kTestEscDelay, kTestEscDelay);
    EXPECT_EQ(Keys(in.keys.begin(), in.keys.end()), Keys{0x011B});
}

}  // namespace
