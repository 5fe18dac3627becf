// The Linux console's medium-raw key codes as BIOS keys: modifiers held by
// press and release, the locks, the keypad, the console's answers among the
// key codes, and Ctrl+Alt+Fn as a console switch.
#include "pc/keys/linuxconsolekeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Key codes of <linux/input-event-codes.h>.
enum : char {
    // Each code is below 128, so the top bit is free to mark a release: kDelete, the largest at
    // 111 (0x6F), is let go as 0xEF.
    kEsc = 1,
    kOne = 2,
    kS = 31,
    kA = 30,
    // 27 is also the ASCII ESC that begins a console answer, so this key tests how the two are
    // told apart.
    kRightBrace = 27,
    kEnter = 28,
    kLeftCtrl = 29,
    kLeftShift = 42,
    kRightShift = 54,
    kLeftAlt = 56,
    kCapsLock = 58,
    kF2 = 60,
    kF3 = 61,
    kNumLock = 69,
    kKeypad8 = 72,
    kKeypad5 = 76,
    kKeypadMinus = 74,
    kF11 = 87,
    kF12 = 88,
    kKeypadEnter = 96,
    kRightAlt = 100,
    kUp = 103,
    kEnd = 107,
    kDelete = 111,
};

std::string Down(char code) {
    // The parentheses matter: braces would make a two-character string of 1 and the code.
    return std::string(1, code);
}
std::string Up(char code) {
    return std::string(1, static_cast<char>(code | 0x80));
}
// A press and its release: Tap(kA) is the bytes 0x1E 0x9E.
std::string Tap(char code) {
    return Down(code) + Up(code);
}
// The modifier is let go after the keys, so what a case adds behind this is typed without it.
std::string With(char modifier, const std::string& keys) {
    return Down(modifier) + keys + Up(modifier);
}

// The output is new for each call and holds only what these bytes gave, while held keys, locks and
// an unfinished answer carry over in kbd. The length is passed along, so a zero byte does not end
// the input.
LinuxConsoleKeyOutput Feed(LinuxConsoleKeys& kbd, const std::string& bytes) {
    LinuxConsoleKeyOutput out;
    FeedLinuxConsoleKeys(kbd, bytes.data(), bytes.size(), out);
    return out;
}

struct KeyCase {
    const char* what;
    std::string bytes;
    // BIOS codes, the scan code in the high byte and the character in the low one: 0x1E61 is scan
    // code 0x1E with 'a' (0x61).
    std::vector<KeyCode> keys;
    bool numLock = false;
};

TEST(LinuxConsoleKeys, KeyCodesToBiosKeys) {
    // Keypad 5 without Num Lock gives no key, so those three taps make two codes. The keypad's '8'
    // and '-' carry the main block's scan codes, 0x0938 and 0x0C2D. In the case over 127 three
    // bytes make one key code; the last of them read alone would be a press of the 2 key.
    const std::vector<KeyCase> cases = {
        {"a letter", Tap(kA), {0x1E61}},
        {"Shift held", With(kLeftShift, Tap(kA)), {0x1E41}},
        {"the right Shift", With(kRightShift, Tap(kOne)), {0x0221}},
        {"Ctrl+S", With(kLeftCtrl, Tap(kS)), {0x1F13}},
        {"Alt+F2 and Alt+F3", With(kLeftAlt, Tap(kF2) + Tap(kF3)), {0x6900, 0x6A00}},
        {"AltGr is the right Alt", With(kRightAlt, Tap(kF2)), {0x6900}},
        {"Esc, Enter and the keypad's Enter",
         Tap(kEsc) + Tap(kEnter) + Tap(kKeypadEnter),
         {0x011B, 0x1C0D, 0x1C0D}},
        {"F11 and Shift+F12", Tap(kF11) + With(kLeftShift, Tap(kF12)), {0x8500, 0x8800}},
        {"the cursor block",
         Tap(kUp) + With(kLeftCtrl, Tap(kEnd)) + Tap(kDelete),
         {0x4800, 0x7500, 0x5300}},
        {"a held key repeats as presses", Down(kA) + Down(kA) + Up(kA), {0x1E61, 0x1E61}},
        {"releases alone are no keys", Up(kA) + Up(kF2), {}},
        {"the ']' key is the byte ESC", Tap(kRightBrace), {0x1B5D}},
        {"a key code over 127 passes", std::string("\x00\x81\x03", 3) + Tap(kA), {0x1E61}},
        {"Caps Lock shifts letters only", Tap(kCapsLock) + Tap(kA) + Tap(kOne), {0x1E41, 0x0231}},
        {"Caps Lock with Shift", Tap(kCapsLock) + With(kLeftShift, Tap(kA)), {0x1E61}},
        {"the keypad without Num Lock",
         Tap(kKeypad8) + Tap(kKeypad5) + Tap(kKeypadMinus),
         {0x4800, 0x0C2D}},
        {"the keypad with Num Lock",
         Tap(kKeypad8) + With(kLeftShift, Tap(kKeypad8)),
         {0x0938, 0x4800},
         true},
        {"Num Lock toggled here", Tap(kNumLock) + Tap(kKeypad8), {0x4800}, true},
    };
    for (const KeyCase& c : cases) {
        LinuxConsoleKeys kbd;
        // Set before the bytes are fed: in the last case Num Lock starts on, the tap turns it off,
        // and keypad 8 is the up arrow, 0x4800.
        kbd.numLock = c.numLock;
        const LinuxConsoleKeyOutput out = Feed(kbd, c.bytes);
        EXPECT_EQ(out.keys, c.keys) << c.what;
        EXPECT_EQ(out.answers, "") << c.what;
        EXPECT_EQ(out.switchTo, 0) << c.what;
        // Cases that leave Caps Lock or Num Lock on expect 0 as well: these flags tell of held
        // modifiers, not of locks.
        EXPECT_EQ(LinuxConsoleShiftFlags(kbd), 0) << c.what << ": nothing left held";
    }
}

TEST(LinuxConsoleKeys, HeldModifiersAsShiftFlags) {
    struct {
        char key;
        uint8_t flags;
    } const cases[] = {{kLeftShift, 0x02},
                       {kRightShift, 0x01},
                       {kLeftCtrl, 0x04},
                       {kLeftAlt, 0x08},
                       {kRightAlt, 0x08}};
    for (const auto& c : cases) {
        LinuxConsoleKeys kbd;
        Feed(kbd, Down(c.key));
        EXPECT_EQ(LinuxConsoleShiftFlags(kbd), c.flags) << int{c.key};
        // For the left Shift this is a second press and one release, which must clear the flag, so
        // presses are not counted. For the others the first modifier goes and the new left Shift
        // stays, 0x02.
        Feed(kbd, Down(kLeftShift) + Up(c.key));
        EXPECT_EQ(LinuxConsoleShiftFlags(kbd), c.key == kLeftShift ? 0 : 0x02) << int{c.key};
    }
}

TEST(LinuxConsoleKeys, AnswersAmongKeyCodes) {
    LinuxConsoleKeys kbd;
    // The device attributes, a key, and an X10 mouse report whose bytes
    // would be key codes (3 is '2', ',' is 'z' released, ':' Caps Lock).
    const std::string mouse = "\x1b[M#,:";
    // Once the report has its three data bytes, ESC can be a key again: the last tap must give
    // 0x1B5D.
    LinuxConsoleKeyOutput out = Feed(kbd, "\x1b[?6c" + Tap(kA) + mouse + Tap(kRightBrace));
    EXPECT_EQ(out.answers, "\x1b[?6c" + mouse);
    EXPECT_EQ(out.keys, (std::vector<KeyCode>{0x1E61, 0x1B5D}));
    EXPECT_FALSE(kbd.capsLock);

    // An answer cut between two reads is held for the rest.
    out = Feed(kbd, "\x1b[0");
    EXPECT_EQ(out.answers, "");
    // Taken alone, 'n' would be key code 110; here it completes the held part, and the answer
    // comes out whole with this read.
    out = Feed(kbd, "n" + Tap(kA));
    EXPECT_EQ(out.answers, "\x1b[0n");
    EXPECT_EQ(out.keys, (std::vector<KeyCode>{0x1E61}));

    // An overlong one is dropped up to its end; keys come through after it.
    out = Feed(kbd, "\x1b[" + std::string(100, '1') + Tap(kA));
    EXPECT_EQ(out.answers, "");
    // The tap of A falls inside the unfinished answer and is lost with it.
    EXPECT_TRUE(out.keys.empty());
    out = Feed(kbd, "c" + Tap(kA));
    EXPECT_EQ(out.answers, "");
    EXPECT_EQ(out.keys, (std::vector<KeyCode>{0x1E61}));
}

TEST(LinuxConsoleKeys, CtrlAltFunctionKeySwitchesConsoles) {
    LinuxConsoleKeys kbd;
    LinuxConsoleKeyOutput out = Feed(kbd, Down(kLeftCtrl) + Down(kLeftAlt) + Down(kF2));
    EXPECT_EQ(out.switchTo, 2);
    EXPECT_TRUE(out.keys.empty());
    // The releases went to the other console: nothing stays held here.
    EXPECT_EQ(LinuxConsoleShiftFlags(kbd), 0);
    // The first F2 comes out plain, 0x3C00: had Ctrl and Alt stayed held, it would ask for console
    // 2 again. The right Alt serves for the switch as well as the left.
    out = Feed(kbd, Tap(kF2) + Down(kLeftCtrl) + Down(kRightAlt) + Tap(kF12));
    EXPECT_EQ(out.keys, (std::vector<KeyCode>{0x3C00}));
    EXPECT_EQ(out.switchTo, 12);
}

}  // namespace
