// The kitty keyboard protocol: keys as CSI u and the legacy forms with event
// types, and the modifier keys' press and release as the held shift flags.
#include <gtest/gtest.h>

#include "decoder_util.h"

namespace {

TEST(TermDecoderKitty, KeysBecomeBiosCodes) {
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"plain letter", "\x1b[97u", {0x1E61}},
        {"Shift+letter", "\x1b[97;2u", {0x1E41}},
        {"Caps Lock letter", "\x1b[97;65u", {0x1E41}},
        {"Shift+digit", "\x1b[49;2u", {0x0221}},
        {"Ctrl+S Ctrl+N Ctrl+C", "\x1b[115;5u\x1b[110;5u\x1b[99;5u", {0x1F13, 0x310E, 0x2E03}},
        {"Alt+X", "\x1b[120;3u", {0x2D00}},
        {"Enter Esc Tab Backspace",
         "\x1b[13u\x1b[27u\x1b[9u\x1b[127u",
         {0x1C0D, 0x011B, 0x0F09, 0x0E08}},
        {"Cyrillic key, Shift gives the capital", "\x1b[1103u\x1b[1103;2u", {0x00EF, 0x009F}},
        {"text field wins", "\x1b[97;2;65u", {0x1E41}},
        {"Ctrl on another layout uses the base key", "\x1b[1099::115;5u", {0x1F13}},
        {"Ctrl on another layout without base key", "\x1b[1099;5u", {}},
        {"F1 F3 F5 and Alt+F3",
         "\x1b[P\x1b[13~\x1b[15~\x1b[13;3~",
         {0x3B00, 0x3D00, 0x3F00, 0x6A00}},
        // F1 to F4 as kitty 0.26 and foot 1.13 send them with the flags pushed;
        // CSI R is F3, never a cursor report (none is asked for).
        {"F1-F4 bare", "\x1b[P\x1b[Q\x1b[R\x1b[S", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F1-F4 with a press event",
         "\x1b[1;1:1P\x1b[1;1:1Q\x1b[1;1:1R\x1b[1;1:1S",
         {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F1-F4 released", "\x1b[1;1:3P\x1b[1;1:3Q\x1b[1;1:3R\x1b[1;1:3S", {}},
        {"F3 with modifiers and events",
         "\x1b[1;2R\x1b[1;3:1R\x1b[1;5:2R\x1b[1;1R",
         {0x5600, 0x6A00, 0x6000, 0x3D00}},
        {"Shift+F1 and Alt+F4 repeated", "\x1b[1;2:1P\x1b[1;3:2S", {0x5400, 0x6B00}},
        {"arrow with press event", "\x1b[1;1:1A", {0x4800}},
        {"repeat gives the key again", "\x1b[1;1:2B", {0x5000}},
        {"release gives nothing", "\x1b[97;1:3u\x1b[1;1:3A\x1b[21;1:3~", {}},
        {"Ctrl+Pause is Ctrl+Break", "\x1b[57362;5u", {0x0000}},
        {"Pause alone is nothing", "\x1b[57362u", {}},
        {"keypad with and without Num Lock",
         "\x1b[57400;129u\x1b[57400u\x1b[57414u",
         {0x0231, 0x4F00, 0x1C0D}},
        {"keypad cursor keys", "\x1b[57419u\x1b[57422;5u", {0x4800, 0x7600}},
        {"other private keys dropped", "\x1b[57376u\x1b[57428u", {}},
    };
    for (const Case& c : cases) {
        TermInput in;
        in.kittySupported = true;
        EXPECT_EQ(KeysOf(in, c.bytes), c.keys) << c.what;
    }
}

TEST(TermDecoderKitty, ModifierKeysAreHeld) {
    struct Step {
        const char* what;
        std::string bytes;
        uint8_t held;
    } steps[] = {
        {"left Shift down", "\x1b[57441;2u", 0x02},
        {"right Shift down", "\x1b[57447;2u", 0x03},
        {"left Shift up", "\x1b[57441;2:3u", 0x01},
        {"right Shift up", "\x1b[57447;1:3u", 0x00},
        {"left Ctrl down", "\x1b[57442;5u", 0x04},
        {"right Alt down", "\x1b[57449;7u", 0x0C},
        {"left Ctrl up, Alt stays", "\x1b[57442;3:3u", 0x08},
        {"Alt released", "\x1b[57449;1:3u", 0x00},
        // A release that states the modifier still held is believed as a release.
        {"Alt down", "\x1b[57443;3u", 0x08},
        {"Alt up stating Alt", "\x1b[57443;3:3u", 0x00},
        {"Super and locks never count", "\x1b[57444;9u\x1b[57358;65u", 0x00},
        {"Ctrl down again", "\x1b[57442;5u", 0x04},
        // A key event without Ctrl: its release was lost (another window had it).
        {"key without Ctrl", "\x1b[97u", 0x00},
    };
    TermInput in;
    for (const Step& s : steps) {
        KeysOf(in, s.bytes);
        EXPECT_EQ(in.heldModifiers, s.held) << s.what;
        EXPECT_TRUE(in.modifierEvents) << s.what;
    }
}

TEST(TermDecoderKitty, FocusLossReleasesEverything) {
    TermInput in;
    KeysOf(in, "\x1b[57443;3u");
    EXPECT_EQ(in.heldModifiers, 0x08);
    KeysOf(in, "\x1b[O");
    EXPECT_EQ(in.heldModifiers, 0x00);
}

TEST(TermDecoderKitty, LegacyModifiersAreNotHeld) {
    // Without press and release events the modifiers of a key are that key's only.
    TermInput in;
    EXPECT_EQ(KeysOf(in, "\x1b[1;3P"), Keys{0x6800});
    EXPECT_EQ(in.heldModifiers, 0x00);
    EXPECT_FALSE(in.modifierEvents);
}

}  // namespace
