// The kitty keyboard protocol: CSI code[:shifted[:base]] ; mods[:event] ; text u,
// with the modifier keys reported as press and release events.
#include "pc/keys/keymap.h"
#include "pc/terminal/decoder_parts.h"

namespace {

// The protocol's numbers for keys without a character (Unicode private use area).
constexpr int kPrivateFirst = 57344, kPrivateLast = 63743;
constexpr int kPause = 57362;
constexpr int kKeypad0 = 57399, kKeypad9 = 57408;
constexpr int kKeypadDecimal = 57409, kKeypadEqual = 57415, kKeypadBegin = 57427;
constexpr int kLeftShift = 57441, kIsoLevel5Shift = 57454;

// The modifier bits of the protocol beyond Shift, Alt and Ctrl.
constexpr int kCapsLockBit = 64, kNumLockBit = 128;

// Kitty sends the key of the unshifted layout; Shift and Caps Lock give
// the shifted letter for Cyrillic as for Latin.
char32_t ShiftedCyrillic(char32_t cp) {
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    return cp;
}

bool IsLetter(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 0x430 && cp <= 0x45F);
}

void ModifierKey(TermInput& in, int code, uint8_t mods, bool release) {
    in.modifierEvents = true;
    // Left Shift, Ctrl, Alt, Super, Hyper, Meta, then the same on the right.
    constexpr uint8_t kSides[] = {kHeldLeftShift,  kHeldLeftCtrl,  kHeldLeftAlt,  0, 0, 0,
                                  kHeldRightShift, kHeldRightCtrl, kHeldRightAlt, 0, 0, 0};
    constexpr uint8_t kClasses[] = {kModShift, kModCtrl, kModAlt, 0, 0, 0,
                                    kModShift, kModCtrl, kModAlt, 0, 0, 0};
    const int index = code - kLeftShift;
    if (index >= 12) return;  // the ISO level shifts count as none of ours
    const uint8_t side = kSides[index];
    uint8_t held = in.heldKeys;
    if (release)
        held &= static_cast<uint8_t>(~side);
    else
        held |= side;
    SetHeldKeys(in, held);
    // The other modifiers as the event states them; its own key's class
    // follows the press or release alone, as terminals differ in whether the
    // state includes it.
    SyncHeldKeys(in, mods, kClasses[index]);
}

// Keys of the private use area: the keypad and Pause; others have no BIOS code.
void PrivateKey(TermInput& in, int code, uint8_t mods, bool numLock) {
    if (code == kPause) {
        if (mods & kModCtrl) PushKey(in, kKeyCtrlBreak);
        return;
    }
    if (code >= kKeypad0 && code <= kKeypad9) {
        if (numLock) {
            PushKeyCode(in, AsciiKeyCode(static_cast<char32_t>('0' + code - kKeypad0), mods));
            return;
        }
        constexpr int kNone = -1;
        constexpr int kNavigation[10] = {
            static_cast<int>(NamedKey::Ins),   static_cast<int>(NamedKey::End),
            static_cast<int>(NamedKey::Down),  static_cast<int>(NamedKey::PgDn),
            static_cast<int>(NamedKey::Left),  kNone,
            static_cast<int>(NamedKey::Right), static_cast<int>(NamedKey::Home),
            static_cast<int>(NamedKey::Up),    static_cast<int>(NamedKey::PgUp)};
        const int key = kNavigation[code - kKeypad0];
        if (key != kNone) PushKey(in, NamedKeyCode(static_cast<NamedKey>(key), mods));
        return;
    }
    if (code == kKeypadDecimal) {
        if (numLock)
            PushKeyCode(in, AsciiKeyCode('.', mods));
        else
            PushKey(in, NamedKeyCode(NamedKey::Del, mods));
        return;
    }
    // Divide, multiply, subtract, add, Enter, equal, separator.
    constexpr char kKeypadChars[] = {'/', '*', '-', '+', 0x0D, '=', ','};
    if (code > kKeypadDecimal && code <= kKeypadEqual + 1) {
        PushKeyCode(in, AsciiKeyCode(kKeypadChars[code - kKeypadDecimal - 1], mods));
        return;
    }
    // The keypad's cursor keys, in the order left, right, up, down, PgUp,
    // PgDn, Home, End, Ins, Del.
    constexpr NamedKey kKeypadNamed[] = {
        NamedKey::Left, NamedKey::Right, NamedKey::Up,  NamedKey::Down, NamedKey::PgUp,
        NamedKey::PgDn, NamedKey::Home,  NamedKey::End, NamedKey::Ins,  NamedKey::Del};
    const int index = code - (kKeypadEqual + 2);
    if (index >= 0 && code < kKeypadBegin) PushKey(in, NamedKeyCode(kKeypadNamed[index], mods));
}

}  // namespace

void DecodeKittyKey(TermInput& in, const CsiSequence& seq) {
    const int code = seq.Get(0, 0);
    if (code < 0) return;
    const int number = seq.Get(1, 0, 1);
    const int bits = number >= 1 ? number - 1 : 0;
    const uint8_t mods = static_cast<uint8_t>(bits & (kModShift | kModAlt | kModCtrl));
    const bool release = seq.Get(1, 1, 1) == 3;
    if (code >= kLeftShift && code <= kIsoLevel5Shift) {
        ModifierKey(in, code, mods, release);
        return;
    }
    if (in.modifierEvents) SyncHeldKeys(in, mods);
    if (release) return;
    if (code >= kPrivateFirst && code <= kPrivateLast) {
        PrivateKey(in, code, mods, bits & kNumLockBit);
        return;
    }
    if (code < 0x20 || code == 0x7F) {  // Enter, Tab, Backspace, Esc
        PushKeyCode(in, AsciiKeyCode(static_cast<char32_t>(code), mods));
        return;
    }
    if (mods & (kModCtrl | kModAlt)) {
        // Ctrl and Alt forms exist for the US keys; with another layout the
        // key of the base layout, when reported, tells which key it was.
        const int base = seq.Get(0, 2, code);
        if (base < 0x80) PushKeyCode(in, AsciiKeyCode(static_cast<char32_t>(base), mods));
        return;
    }
    char32_t ch = static_cast<char32_t>(seq.Get(2, 0, seq.Get(0, 1, code)));
    if (seq.Get(2, 0) < 0 && seq.Get(0, 1) < 0) {
        const bool caps = (bits & kCapsLockBit) && IsLetter(ch);
        if (((mods & kModShift) != 0) != caps) {
            ch = ShiftedCyrillic(ch);
            if (ch < 0x80) {
                PushKeyCode(in, AsciiKeyCode(ch, kModShift));
                return;
            }
        }
    }
    PushKeyCode(in, TypedCharCode(ch));
}
