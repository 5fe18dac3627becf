// The terminal input decoder on the keys of ordinary terminals: plain bytes,
// Esc as Alt, the xterm/VT220/rxvt/Linux console sequences, UTF-8, paste, and
// the answers and broken sequences that must never become keys.
#include <gtest/gtest.h>

#include "decoder_util.h"
#include "pc/text/codepage.h"

namespace {

// Feeds the byte sequences of terminals to the input decoder and compares the BIOS key words that
// come out, with the scan code in the high byte and the character in the low one: 0x1E61 is the
// letter a. Plain tables go through ExpectKeys. Tests about what the decoder remembers, such as a
// held Alt, an answer or the focus, keep one TermInput and feed it in steps. Input that ends
// inside a sequence counts as cut off by the Esc delay and has its expected keys too.
struct KeyCase {
    const char* what;
    std::string bytes;
    Keys keys;
};

// Runs each case twice, since a read from a terminal may end anywhere within a sequence. Both ways
// must give the same keys, so a new case needs no separate test for split input.
void ExpectKeys(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.what;
        EXPECT_EQ(KeysByteByByte(c.bytes), c.keys) << c.what << ", fed byte by byte";
    }
}

// The scan code names the key and the character what it typed, so 1 and ! share 0x02 and differ
// only in the low byte. Enter and Ctrl+J are told apart in the same way, by 0x1C and 0x24.
TEST(TermDecoderKeys, PlainBytes) {
    // The zero byte of Ctrl+@ needs a string with a stated length; made from the bare literal it
    // would be empty.
    ExpectKeys({
        {"Enter as CR", "\r", {0x1C0D}},
        {"LF is Ctrl+J, not Enter", "\n", {0x240A}},
        {"Backspace as DEL", "\x7f", {0x0E08}},
        {"Backspace as BS", "\b", {0x0E08}},
        {"Tab", "\t", {0x0F09}},
        {"lone Esc", "\x1b", {0x011B}},
        {"letters", "aA", {0x1E61, 0x1E41}},
        {"digits and punctuation", "1!/?= ", {0x0231, 0x0221, 0x352F, 0x353F, 0x0D3D, 0x3920}},
        {"Ctrl+S", "\x13", {0x1F13}},
        {"Ctrl+N", "\x0e", {0x310E}},
        {"Ctrl+C reaches the program", "\x03", {0x2E03}},
        {"Ctrl+A and Ctrl+Z", std::string("\x01\x1a", 2), {0x1E01, 0x2C1A}},
        {"Ctrl+@", std::string("\0", 1), {0x0300}},
        {"Ctrl+] and Ctrl+_", "\x1d\x1f", {0x1B1D, 0x0C1F}},
    });
}

// An Alt key keeps the scan code and loses the character: x is 0x2D78 and Alt+X is 0x2D00, with or
// without Shift. An Esc in front of an answer or a report is a key of its own, so the four in a
// row give four Esc keys and nothing else.
TEST(TermDecoderKeys, EscPrefixIsAlt) {
    // The literal for Alt+1 is written in two pieces because a hex escape takes in every hex digit
    // that follows it, and the 1 would become part of the escape.
    ExpectKeys({
        {"Alt+X", "\x1bx", {0x2D00}},
        {"Alt+Shift+X", "\x1bX", {0x2D00}},
        {"Alt+1 and Alt+=",
         "\x1b"
         "1\x1b=",
         {0x7800, 0x8300}},
        {"Alt+Enter", "\x1b\r", {0x1C00}},
        {"Alt+Backspace", "\x1b\x7f", {0x0E00}},
        {"Alt+Ctrl+S", "\x1b\x13", {0x1F00}},
        {"Esc Esc alone", "\x1b\x1b", {0x011B, 0x011B}},
        {"Esc then Alt+X", "\x1b\x1bx", {0x011B, 0x2D00}},
        {"Esc right before answers and reports",
         "\x1b\x1b[0n\x1b\x1b[?62c\x1b\x1b[<0;5;5M\x1b\x1b[I",
         {0x011B, 0x011B, 0x011B, 0x011B}},
        {"Alt+[ cut off by the delay", "\x1b[", {0x1A00}},
        {"Alt+O cut off by the delay", "\x1bO", {0x1800}},
        {"rxvt Alt+F3", "\x1b\x1b[13~", {0x6A00}},
        {"rxvt Alt+Up", "\x1b\x1bOA", {0x9800}},
        {"Esc before a Cyrillic letter", "\x1b\xd0\xb0", {0x011B, 0x00A0}},
    });
}

// The modifier field is 1 plus Shift 1, Alt 2 and Ctrl 4. So 8 is all three and gives Alt+F7,
// 0x6E00, while 6 is Ctrl with Shift and gives Ctrl+F7, 0x6400.
TEST(TermDecoderKeys, FunctionKeys) {
    // The numbers before the tilde have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23.
    // A fixed offset from the number to the key would be wrong.
    ExpectKeys({
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"F11 F12", "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
        {"Shift+F1 xterm", "\x1b[1;2P", {0x5400}},
        {"Shift+F7", "\x1b[18;2~", {0x5A00}},
        {"Ctrl+F10", "\x1b[21;5~", {0x6700}},
        {"Alt+F2 and Alt+F3", "\x1b[1;3Q\x1b[13;3~", {0x6900, 0x6A00}},
        {"Alt+F3 as CSI 1;3R", "\x1b[1;3R", {0x6A00}},
        {"Alt+F10", "\x1b[21;3~", {0x7100}},
        {"Alt wins over Ctrl and Shift", "\x1b[18;8~", {0x6E00}},
        {"Ctrl wins over Shift", "\x1b[18;6~", {0x6400}},
        {"Shift+F11 Ctrl+F12 Alt+F12", "\x1b[23;2~\x1b[24;5~\x1b[24;3~", {0x8700, 0x8A00, 0x8C00}},
        {"old SS3 with modifier", "\x1bO2P", {0x5400}},
        {"rxvt/VT220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"Linux console F1-F5",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"Linux console Shift+F7 as F17", "\x1b[31~", {0x5A00}},
        {"rxvt Shift+F3 and Shift+F10", "\x1b[25~\x1b[34~", {0x5600, 0x5D00}},
        {"rxvt Shift+F5 as F15 with $", "\x1b[15$", {0x5800}},
        {"rxvt Ctrl+F7 with ^", "\x1b[18^", {0x6400}},
    });
}

// Ctrl has codes of its own for these keys, while Shift leaves the plain ones. In rxvt's
// lower-case forms the introducer tells them apart: CSI a is Shift+Up and SS3 a is Ctrl+Up.
TEST(TermDecoderKeys, CursorKeys) {
    // The last two forms carry the character's number and the modifiers: 13 with 5 is Ctrl+Enter,
    // and 115, the letter s, with 5 is Ctrl+S.
    ExpectKeys({
        {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"arrows SS3", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"Ctrl arrows", "\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C", {0x8D00, 0x9100, 0x7300, 0x7400}},
        {"Shift arrows keep the plain code", "\x1b[1;2A", {0x4800}},
        {"PgUp PgDn", "\x1b[5~\x1b[6~", {0x4900, 0x5100}},
        {"Home End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"Home End VT220 and rxvt",
         "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"Ctrl+Home Ctrl+End", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
        {"Ctrl+PgUp Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", {0x8400, 0x7600}},
        {"rxvt Ctrl+Home", "\x1b[7^", {0x7700}},
        {"Ins Del", "\x1b[2~\x1b[3~", {0x5200, 0x5300}},
        {"Shift+Tab", "\x1b[Z", {0x0F00}},
        {"rxvt Shift and Ctrl arrows", "\x1b[a\x1bOa", {0x4800, 0x8D00}},
        {"keypad in application mode",
         "\x1bOM\x1bOk\x1bOp\x1bOy",
         {0x1C0D, 0x0D2B, 0x0B30, 0x0A39}},
        {"xterm modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {0x1C0A}},
        {"CSI u Ctrl+S", "\x1b[115;5u", {0x1F13}},
    });
}

// The number in front of the final letter decides the key: CSI K is End, CSI 2K is Delete, and CSI
// 1K must give nothing.
TEST(TermDecoderKeys, StEditingSequences) {
    // st outside keypad-transmit mode.
    ExpectKeys({
        {"Delete", "\x1b[P", {0x5300}},
        {"Insert", "\x1b[4h", {0x5200}},
        {"Home", "\x1b[H", {0x4700}},
        {"Ctrl+End", "\x1b[J", {0x7500}},
        {"Shift+End and Shift+Home keep the plain codes", "\x1b[K\x1b[2J", {0x4F00, 0x4700}},
        {"Shift+Delete and Shift+Insert", "\x1b[2K\x1b[4l", {0x5300, 0x5200}},
        {"Ctrl+Insert", "\x1b[L", {0x9200}},
        {"Alt+Delete through an Esc prefix", "\x1b\x1b[P", {0xA300}},
        {"other numbers are no keys", "\x1b[3h\x1b[1J\x1b[1K", {}},
    });
    // With the kitty protocol a bare CSI P is F1.
    TermInput kitty;
    // Only the meaning of P changes. CSI J stays Ctrl+End, which the second sequence checks.
    kitty.kittySupported = true;
    EXPECT_EQ(KeysOf(kitty, "\x1b[P\x1b[J"), (Keys{0x3B00, 0x7500}));
}

// Once a source tells whether Alt is down, Esc and x in one read are Alt+X only while it is held;
// otherwise they are two keys, 0x011B and 0x2D78. Esc directly before a whole key sequence in the
// same read stays Alt even after the key was let go.
TEST(TermDecoderKeys, EscPrefixIsAltOnlyWithAltHeldWhereASourceTellsIt) {
    // `later`: bytes of a read of their own, within the Esc delay.
    struct Case {
        const char* what;
        bool altHeld;
        std::string bytes, later;
        Keys keys;
    } cases[] = {
        {"Esc then x", false, "\x1bx", "", {0x011B, 0x2D78}},
        {"Esc then Enter", false, "\x1b\r", "", {0x011B, 0x1C0D}},
        {"Esc, then Up in a read of its own", false, "\x1b", "\x1b[A", {0x011B, 0x4800}},
        {"Esc, then F3 in a read of its own", false, "\x1b", "\x1bOR", {0x011B, 0x3D00}},
        {"Esc then [ cut off by the delay", false, "\x1b[", "", {0x011B, 0x1A5B}},
        {"Esc Esc", false, "\x1b\x1b", "", {0x011B, 0x011B}},
        {"Alt+X with Alt held", true, "\x1bx", "", {0x2D00}},
        {"Alt+Up with Alt held", true, "\x1b\x1b[A", "", {0x9800}},
        {"Alt+Up with Alt held, in two reads", true, "\x1b", "\x1b[A", {0x9800}},
        {"sequences are not prefixed keys", false, "\x1b[B\x1bOP", "", {0x5000, 0x3B00}},
        // rxvt writes Alt with a key as Esc and the key's sequence at once;
        // a quick tap of Alt is let go before the source is asked.
        {"rxvt Alt+F2, Alt let go", false, "\x1b\x1b[12~", "", {0x6900}},
        {"rxvt Alt+Up, Alt let go", false, "\x1b\x1bOA", "", {0x9800}},
        {"rxvt Alt+F2 cut after its Esc pair", false, "\x1b\x1b[1", "2~", {0x6900}},
        {"Esc right before an answer", false, "\x1b\x1b[0n", "", {0x011B}},
        {"Esc right before an X10 click", false, "\x1b\x1b[M !!", "", {0x011B}},
    };
    // The second read comes at 1001, one step after the first, so an Esc left waiting at 1000 has
    // not yet run out. With later empty the call only collects what the first read led to.
    const auto keysOf = [](TermInput& in, const Case& c) {
        FeedInput(in, c.bytes.data(), c.bytes.size(), 1000);
        return KeysOf(in, c.later, 1001);
    };
    for (const Case& c : cases) {
        TermInput watched;
        // Without this flag altHeld would not count as knowledge, and Esc before x would be Alt+X
        // as for an ordinary terminal.
        watched.altWatched = true;
        watched.altHeld = c.altHeld;
        EXPECT_EQ(keysOf(watched, c), c.keys) << c.what << ", the caller's source";
        // Kitty's modifier events: Alt pressed, or pressed and released again.
        TermInput kitty;
        // The case without Alt also sends a press before its release. A decoder that has seen no
        // modifier event has no source to go by and would take the Esc prefix for Alt.
        KeysOf(kitty, c.altHeld ? "\x1b[57443;3u" : "\x1b[57443;3u\x1b[57443;3:3u");
        EXPECT_EQ(keysOf(kitty, c), c.keys) << c.what << ", kitty's events";
    }
}

TEST(TermDecoderKeys, Utf8BecomesCp866) {
    constexpr Cp866 kRussian(u8"Поиск");
    Keys expected;
    // The cast keeps the high byte zero. Where char is signed, a letter such as 0x8F would
    // otherwise widen to 0xFF8F, while these letters are expected without a scan code.
    for (const char* p = kRussian; *p; ++p) expected.push_back(static_cast<uint8_t>(*p));
    // Bad bytes vanish without taking the letters around them along: after a lone 0xD0 the a still
    // arrives. For top-bit Meta 0x80 is taken off, so U+00F8 gives 0x78, the letter x. U+00B0 has
    // a place in CP866 and stays a character.
    ExpectKeys({
        {"Cyrillic", "\xd0\x9f\xd0\xbe\xd0\xb8\xd1\x81\xd0\xba", expected},
        {"box drawing and the blank", "\xe2\x95\x90\xc2\xa0", {0x00CD, 0x00FF}},
        {"outside CP866 dropped",
         "a\xe2\x82\xac"
         "b\xf0\x9f\x98\x80"
         "c",
         {0x1E61, 0x3062, 0x2E63}},
        {"broken UTF-8 dropped",
         "\xd0"
         "a\x80\xc0\xaf\xed\xa0\x80"
         "b",
         {0x1E61, 0x3062}},
        {"cut by the delay", "a\xd0", {0x1E61}},
        // xterm's default Meta sets the top bit: Alt+X arrives as U+00F8.
        {"top-bit Meta as Alt", "\xc3\xb8\xc3\xa1", {0x2D00, 0x1E00}},
        {"top-bit character CP866 has kept", "\xc2\xb0", {0x00F8}},
    });
}

// Between the two markers Esc starts no sequence: it is dropped, and the rest of ESC [ A arrives
// as the typed characters [ and A instead of the Up key.
TEST(TermDecoderKeys, BracketedPasteGivesPlainKeys) {
    ExpectKeys({
        {"text with sequences inside",
         "\x1b[200~a\x1b[Ab\r\x1b[201~",
         {0x1E61, 0x1A5B, 0x1E41, 0x3062, 0x1C0D}},
        {"Cyrillic pasted", "\x1b[200~\xd0\xaf\x1b[201~", {0x009F}},
        {"pasted top-bit letters are no Alt keys", "\x1b[200~\xc3\xb8\x1b[201~", {}},
        {"keys again after the paste", "\x1b[200~x\x1b[201~\x1b[A", {0x2D78, 0x4800}},
    });
}

TEST(TermDecoderKeys, AnswersAndBrokenSequencesAreNoKeys) {
    // When a stray byte breaks a sequence, the part before it is lost but the byte itself still
    // counts, so 0x01 arrives as Ctrl+A.
    ExpectKeys({
        {"device attributes", "\x1b[?62;22c", {}},
        {"secondary attributes", "\x1b[>1;4000;29c", {}},
        {"kitty flags", "\x1b[?0u", {}},
        {"status", "\x1b[0n", {}},
        {"cursor position", "\x1b[12;40R", {}},
        {"mode report", "\x1b[?2026;2$y", {}},
        {"mode report of another mode", "\x1b[?2004;1$y", {}},
        {"focus", "\x1b[I\x1b[O", {}},
        {"unknown final", "\x1b[5;7z", {}},
        {"unknown tilde number", "\x1b[99~\x1b[16~", {}},
        {"stray byte breaks a sequence", "\x1b[1;\x01", {0x1E01}},
        {"marker inside the fields", "\x1b[1<5~", {}},
        {"private marker before u", "\x1b[>27;5u", {}},
    });
    TermInput in;
    // Four answers come in one feed, and each has to reach its own field. Both status answers
    // count although their numbers differ, which gives 2.
    KeysOf(in, "\x1b[?1u\x1b[?64;1c\x1b[0n\x1b[3n");
    EXPECT_TRUE(in.kittySupported);
    EXPECT_TRUE(in.attributesAnswered);
    EXPECT_EQ(in.statusAnswers, 2u);
    // Mode 2026 is known when the mode query says set, reset or always set.
    for (const auto& [answer, known] :
         std::vector<std::pair<std::string, bool>>{{"\x1b[?2026;2$y", true},
                                                   {"\x1b[?2026;1$y", true},
                                                   {"\x1b[?2026;3$y", true},
                                                   {"\x1b[?2026;0$y", false},
                                                   {"\x1b[?2026;4$y", false}}) {
        // Each answer gets a new decoder, since a flag set by the one before would hide a failure.
        TermInput asked;
        KeysOf(asked, answer);
        // The leading Esc is left out of the message so that a failure prints readably.
        EXPECT_TRUE(asked.syncModeAnswered) << answer.substr(1);
        EXPECT_EQ(asked.syncModeKnown, known) << answer.substr(1);
    }
    // A report on mode 2004 must not pass for the answer about 2026.
    TermInput other;
    KeysOf(other, "\x1b[?2004;1$y");
    EXPECT_FALSE(other.syncModeAnswered);
    // The secondary device attributes: GNU screen's type, then tmux's.
    KeysOf(other, "\x1b[>83;40900;0c");
    EXPECT_TRUE(other.gnuScreen);
    KeysOf(other, "\x1b[>84;0;0c");
    // The later answer replaces the earlier one, so the flag is not kept once set.
    EXPECT_FALSE(other.gnuScreen);
    // Focus reports: the last one says where the focus is.
    EXPECT_FALSE(in.focusOut);
    KeysOf(in, "\x1b[O");
    EXPECT_TRUE(in.focusOut);
    KeysOf(in, "\x1b[I");
    EXPECT_FALSE(in.focusOut);
    // Both reports arrive in one feed, so the order within a read has to count as well.
    KeysOf(in, "\x1b[I\x1b[O");
    EXPECT_TRUE(in.focusOut);
}

}  // namespace
