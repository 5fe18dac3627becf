// The xterm, VT220, rxvt and Linux console key sequences, the SGR and X10
// mouse reports, and the terminal's answers to our queries.
#include <algorithm>
#include <iterator>

#include "pc/keys/keymap.h"
#include "pc/terminal/decoder_parts.h"

namespace {

constexpr int kSyncMode = 2026;  // synchronized output, as the mode query names it
// GNU screen's terminal type in its secondary device attributes ('S').
constexpr int kGnuScreenType = 83;

// The modifiers of a key sequence (xterm's parameter), and with kitty's
// protocol the kind of event after a colon: 1 press, 2 repeat, 3 release.
struct KeyEvent {
    uint8_t mods;
    bool release;
};

KeyEvent EventOf(TermInput& in, const CsiSequence& seq, int field) {
    const int number = seq.Get(field, 0, 1);
    const uint8_t mods = static_cast<uint8_t>(number >= 1 ? (number - 1) & 0x07 : 0);
    if (in.modifierEvents) SyncHeldKeys(in, mods);
    return {mods, seq.Get(field, 1, 1) == 3};
}

void PushNamed(TermInput& in, NamedKey key, KeyEvent event, uint8_t extra) {
    if (!event.release) PushKey(in, NamedKeyCode(key, event.mods | extra));
}

// The keys of CSI n ~ by their number n: VT220's editing keys (rxvt sends
// 7 and 8 for Home and End, others 1 and 4), F1 to F12 with the gaps of
// VT220's numbering, and F13 to F20, which the Linux console and rxvt send
// for Shift+F3 to Shift+F10.
struct TildeNumber {
    int number;
    NamedKey key;
    uint8_t mods;  // modifiers the number itself carries
};
constexpr TildeNumber kTildeKeys[] = {
    {1, NamedKey::Home, 0},         {2, NamedKey::Ins, 0},         {3, NamedKey::Del, 0},
    {4, NamedKey::End, 0},          {5, NamedKey::PgUp, 0},        {6, NamedKey::PgDn, 0},
    {7, NamedKey::Home, 0},         {8, NamedKey::End, 0},         {11, NamedKey::F1, 0},
    {12, NamedKey::F2, 0},          {13, NamedKey::F3, 0},         {14, NamedKey::F4, 0},
    {15, NamedKey::F5, 0},          {17, NamedKey::F6, 0},         {18, NamedKey::F7, 0},
    {19, NamedKey::F8, 0},          {20, NamedKey::F9, 0},         {21, NamedKey::F10, 0},
    {23, NamedKey::F11, 0},         {24, NamedKey::F12, 0},        {25, NamedKey::F3, kModShift},
    {26, NamedKey::F4, kModShift},  {28, NamedKey::F5, kModShift}, {29, NamedKey::F6, kModShift},
    {31, NamedKey::F7, kModShift},  {32, NamedKey::F8, kModShift}, {33, NamedKey::F9, kModShift},
    {34, NamedKey::F10, kModShift},
};

// CSI n ~ (and rxvt's $ ^ @ endings for Shift, Ctrl and both).
void TildeKey(TermInput& in, const CsiSequence& seq, uint8_t extra) {
    const int n = seq.Get(0);
    if (n == 200) {
        in.pasting = true;
        return;
    }
    if (n == 27 && seq.final == '~') {  // xterm's modifyOtherKeys: CSI 27 ; mods ; char ~
        const KeyEvent event = EventOf(in, seq, 1);
        const int ch = seq.Get(2);
        if (event.release || ch < 0) return;
        if (ch < 0x80)
            PushKeyCode(in, AsciiKeyCode(static_cast<char32_t>(ch), event.mods | extra));
        else if (!(event.mods & (kModCtrl | kModAlt)))
            PushKeyCode(in, TypedCharCode(static_cast<char32_t>(ch)));
        return;
    }
    switch (seq.final) {
        case '$':
            extra |= kModShift;
            break;
        case '^':
            extra |= kModCtrl;
            break;
        case '@':
            extra |= kModShift | kModCtrl;
            break;
        default:
            break;
    }
    const KeyEvent event = EventOf(in, seq, 1);
    const auto* found = std::find_if(std::begin(kTildeKeys), std::end(kTildeKeys),
                                     [n](const TildeNumber& t) { return t.number == n; });
    if (found != std::end(kTildeKeys)) PushNamed(in, found->key, event, extra | found->mods);
}

// The key a cursor-key letter names, as CSI and SS3 sequences share it:
// cursor keys, Home, End, F1 to F4, and rxvt's lower-case cursor letters,
// which carry `lowerMod` (Shift after CSI, Ctrl after SS3).
bool CursorLetter(char final, uint8_t lowerMod, NamedKey& key, uint8_t& mods) {
    switch (final) {
        case 'A':
            key = NamedKey::Up;
            return true;
        case 'B':
            key = NamedKey::Down;
            return true;
        case 'C':
            key = NamedKey::Right;
            return true;
        case 'D':
            key = NamedKey::Left;
            return true;
        case 'H':
            key = NamedKey::Home;
            return true;
        case 'F':
            key = NamedKey::End;
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (final - 'P'));
            return true;
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            CursorLetter(static_cast<char>(final - 'a' + 'A'), lowerMod, key, mods);
            mods |= lowerMod;
            return true;
        default:
            return false;
    }
}

// CSI [1;mods] letter: cursor keys, Home, End, F1 to F4, Shift+Tab.
void LetterKey(TermInput& in, const CsiSequence& seq, uint8_t extra) {
    const KeyEvent event = EventOf(in, seq, 1);
    if (seq.final == 'Z') {
        if (!event.release) PushKeyCode(in, AsciiKeyCode(0x09, kModShift | event.mods | extra));
        return;
    }
    NamedKey key;
    if (CursorLetter(seq.final, kModShift, key, extra)) PushNamed(in, key, event, extra);
}

// st outside keypad-transmit mode sends some keys as the editing sequences
// of ECMA-48 (as input they mean nothing else): Delete CSI P, Shift+Delete
// CSI 2 K, Insert CSI 4 h, Shift+Insert CSI 4 l, Ctrl+Insert CSI L, Ctrl+End
// CSI J, Shift+End CSI K, Shift+Home CSI 2 J (Home is CSI H, as in xterm).
// The kitty protocol sends F1 as a bare CSI P, so there it stays F1.
// st's Ctrl+Delete, CSI M, is the X10 mouse report's introducer: not taken.
bool StKey(TermInput& in, const CsiSequence& seq, uint8_t extra) {
    if (seq.fieldCount > 1) return false;
    const int n = seq.Get(0);
    struct Form {
        char final;
        int number;
        NamedKey key;
        uint8_t mods;
    };
    constexpr Form kForms[] = {
        {'P', -1, NamedKey::Del, 0},         {'K', 2, NamedKey::Del, kModShift},
        {'h', 4, NamedKey::Ins, 0},          {'l', 4, NamedKey::Ins, kModShift},
        {'L', -1, NamedKey::Ins, kModCtrl},  {'J', -1, NamedKey::End, kModCtrl},
        {'K', -1, NamedKey::End, kModShift}, {'J', 2, NamedKey::Home, kModShift},
    };
    if (seq.final == 'P' && in.kittySupported) return false;
    for (const Form& f : kForms) {
        if (f.final != seq.final || f.number != n) continue;
        PushKey(in, NamedKeyCode(f.key, f.mods | extra));
        return true;
    }
    return false;
}

void QueueSample(TermInput& in, const MouseSample& sample, bool motion) {
    // A move joins the move queued before it when the buttons did not
    // change, so a flood of moves cannot push a press out of the queue.
    if (motion && in.lastQueuedMotion && !in.mouseQueue.empty() &&
        in.mouseQueue.back().buttons == sample.buttons) {
        in.mouseQueue.back() = sample;
        return;
    }
    if (in.mouseQueue.size() >= kMaxMouseSamples) in.mouseQueue.pop_front();
    in.mouseQueue.push_back(sample);
    in.lastQueuedMotion = motion;
}

// A mouse report: b is the button byte of the report (low bits the button,
// 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 wheel), x and y 1-based cells.
// Only presses and releases change the buttons and their modifiers: motion
// reports carry whatever the terminal fills in (rxvt-unicode repeats the last
// button and modifiers used), so a move only moves the pointer. A report
// outside the 80 x 25 screen leaves the pointer on its last cell there,
// hidden, and a press out there is no press.
void MouseReport(TermInput& in, int b, int x, int y, bool release) {
    if (b < 0 || x < 1 || y < 1) return;
    in.mouseReported = true;
    if (b & 128) return;  // buttons 8 to 11
    const bool motion = b & 32;
    MouseSample sample = in.mouseQueue.empty() ? in.mouse : in.mouseQueue.back();
    sample.offScreen = x > kScreenCols || y > kScreenRows;
    if (!sample.offScreen) {
        sample.col = static_cast<uint16_t>(x - 1);
        sample.row = static_cast<uint16_t>(y - 1);
    }
    if (!motion && (b & 64)) {  // the wheel: a notch up or down; sideways ignored
        if (!release && (b & 2) == 0) {
            const int step = b & 1 ? 1 : -1;
            if (in.wheelNotches * step < kMaxWheelNotches) in.wheelNotches += step;
        }
        return;
    }
    if (!motion) {
        constexpr uint16_t kButtonBits[4] = {1, 4, 2, 0};  // left, middle, right, none
        const int button = b & 3;
        if (button == 3)
            sample.buttons = 0;  // X10's release of all buttons
        else if (release)
            sample.buttons &= static_cast<uint16_t>(~kButtonBits[button]);
        else if (!sample.offScreen)
            sample.buttons |= kButtonBits[button];
        sample.modifiers = static_cast<uint8_t>((b & 4 ? kBiosLeftShift : 0) |
                                                (b & 8 ? kBiosAlt : 0) | (b & 16 ? kBiosCtrl : 0));
    }
    QueueSample(in, sample, motion);
}

}  // namespace

void DecodeX10Mouse(TermInput& in, uint8_t button, uint8_t x, uint8_t y) {
    if (button < 32 || x < 32 || y < 32) return;
    MouseReport(in, button - 32, x - 32, y - 32, false);
}

bool IsReport(const CsiSequence& seq) {
    return seq.marker == '?' || seq.marker == '<' || seq.marker == '>' ||
           (seq.marker == 0 && seq.intermediate == 0 &&
            (seq.final == 'n' || seq.final == 'I' || seq.final == 'O'));
}

void DispatchSs3(TermInput& in, char final, uint8_t mods) {
    NamedKey key;
    if (CursorLetter(final, kModCtrl, key, mods)) {
        PushKey(in, NamedKeyCode(key, mods));
        return;
    }
    // The keypad in application mode.
    if (final == 'M')
        PushKeyCode(in, AsciiKeyCode(0x0D, mods));
    else if (final == 'X')
        PushKeyCode(in, AsciiKeyCode('=', mods));
    else if (final >= 'j' && final <= 'y')
        PushKeyCode(in, AsciiKeyCode(final - 'j' + '*', mods));
}

void DispatchCsi(TermInput& in, const CsiSequence& seq, bool alt, bool inner, uint64_t nowMs) {
    const uint8_t extra = alt ? kModAlt : 0;
    // An Esc before a report or an answer is a lone Esc that it came right
    // behind (answers come after every frame).
    if (alt && IsReport(seq)) PushKey(in, kKeyEsc);
    switch (seq.marker) {
        case '?':
            // DECRQM's answer, CSI ? mode ; state $ y: state 0 is an unknown
            // mode, 4 one that is always off.
            if (seq.intermediate == '$' && seq.final == 'y' && seq.Get(0) == kSyncMode) {
                const int state = seq.Get(1);
                in.syncModeAnswered = true;
                in.syncModeKnown = state >= 1 && state <= 3;
            }
            if (seq.intermediate != 0) return;
            if (seq.final == 'u') in.kittySupported = true;
            if (seq.final == 'c') in.attributesAnswered = true;
            return;
        case '<':
            if (seq.intermediate == 0 && (seq.final == 'M' || seq.final == 'm'))
                MouseReport(in, seq.Get(0), seq.Get(1), seq.Get(2), seq.final == 'm');
            return;
        case '>':
            // The secondary device attributes: CSI > type ; version ; 0 c.
            if (seq.intermediate == 0 && seq.final == 'c')
                in.gnuScreen = seq.Get(0) == kGnuScreenType;
            return;
        case 0:
            break;
        default:
            return;  // other answers
    }
    if (seq.intermediate != 0) return;
    switch (seq.final) {
        case 'u':
            DecodeKittyKey(in, seq);
            return;
        case '_':
            if (!inner) DecodeWin32Record(in, seq, nowMs);
            return;
        case '~':
        case '$':
        case '^':
        case '@':
            TildeKey(in, seq, extra);
            return;
        case 'n':
            if (seq.Get(0) == 0 || seq.Get(0) == 3) ++in.statusAnswers;
            return;
        case 'R':
            // F3 as kitty's protocol and xterm send it: CSI R, CSI 1 ; mods[:event] R.
            // No cursor position is ever asked for, so no report is awaited;
            // any other form (a report some program asked for) is no key.
            if (seq.fieldCount <= 2 && seq.Get(0, 0, 1) == 1) LetterKey(in, seq, extra);
            return;
        case 'O':
            // Focus lost: releases of keys held then never reach us.
            if (seq.fieldCount == 1 && seq.Get(0) < 0) {
                SetHeldKeys(in, 0);
                in.focusOut = true;
            }
            return;
        case 'I':
            if (seq.fieldCount == 1 && seq.Get(0) < 0) in.focusOut = false;
            return;
        default:
            if (!StKey(in, seq, extra)) LetterKey(in, seq, extra);
            return;
    }
}
