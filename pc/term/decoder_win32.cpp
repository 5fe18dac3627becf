// Windows Terminal's win32-input-mode: each key event as the console record
// CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _ (virtual key, scan code, UTF-16 unit,
// key down, control-key state, repeat count).
#include "pc/term/decoder_parts.h"
#include "pc/term/keymap.h"

namespace {

// Bits of the control-key state.
constexpr int kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08,
              kShiftPressed = 0x10, kEnhancedKey = 0x100;

// Virtual key codes.
constexpr int kVkCancel = 0x03, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13,
              kVkCapital = 0x14, kVkPrior = 0x21, kVkDelete = 0x2E, kVkF1 = 0x70, kVkF12 = 0x7B,
              kVkNumLock = 0x90, kVkScroll = 0x91, kVkLeftShift = 0xA0, kVkRightMenu = 0xA5;

constexpr uint8_t kRightShiftScan = 0x36;
constexpr int kMaxRepeat = 16;

uint8_t ModsOf(int state) {
    uint8_t mods = 0;
    if (state & kShiftPressed) mods |= kModShift;
    if (state & (kLeftCtrl | kRightCtrl)) mods |= kModCtrl;
    if (state & (kLeftAlt | kRightAlt)) mods |= kModAlt;
    return mods;
}

// Shift, Ctrl or Alt going down or up: which side it is comes from the
// left/right virtual keys, the scan code of Shift, the enhanced-key flag.
void ModifierKey(TermInput& in, int vk, int scan, int state, bool down) {
    uint8_t side, modClass;
    const bool right = (vk >= kVkLeftShift && (vk & 1)) || (state & kEnhancedKey);
    if (vk == kVkShift || vk == kVkLeftShift || vk == kVkLeftShift + 1) {
        modClass = kModShift;
        side =
            (vk == kVkLeftShift + 1 || scan == kRightShiftScan) ? kHeldRightShift : kHeldLeftShift;
    } else if (vk == kVkControl || vk == kVkLeftShift + 2 || vk == kVkLeftShift + 3) {
        modClass = kModCtrl, side = right ? kHeldRightCtrl : kHeldLeftCtrl;
    } else {
        modClass = kModAlt, side = right ? kHeldRightAlt : kHeldLeftAlt;
    }
    uint8_t held = in.heldKeys;
    if (down)
        held |= side;
    else
        held &= static_cast<uint8_t>(~side);
    SetHeldKeys(in, held);
    SyncHeldKeys(in, ModsOf(state), modClass);
}

bool IsModifier(int vk) {
    return vk == kVkShift || vk == kVkControl || vk == kVkMenu ||
           (vk >= kVkLeftShift && vk <= kVkRightMenu);
}

// The BIOS code of a key down, or kNoKey.
int KeyDown(int vk, int scan, char32_t ch, int state) {
    const uint8_t mods = ModsOf(state);
    if (vk == kVkCancel || (vk == kVkPause && (mods & kModCtrl))) return kKeyCtrlBreak;
    if (vk >= kVkF1 && vk <= kVkF12) return NamedKeyCode(static_cast<NamedKey>(vk - kVkF1), mods);
    if (vk >= kVkPrior && vk <= kVkDelete) {
        // PgUp, PgDn, End, Home, Left, Up, Right, Down, then Select to Ins, Del.
        constexpr int kNone = -1;
        constexpr int kNamed[] = {static_cast<int>(NamedKey::PgUp),
                                  static_cast<int>(NamedKey::PgDn),
                                  static_cast<int>(NamedKey::End),
                                  static_cast<int>(NamedKey::Home),
                                  static_cast<int>(NamedKey::Left),
                                  static_cast<int>(NamedKey::Up),
                                  static_cast<int>(NamedKey::Right),
                                  static_cast<int>(NamedKey::Down),
                                  kNone,
                                  kNone,
                                  kNone,
                                  kNone,
                                  static_cast<int>(NamedKey::Ins),
                                  static_cast<int>(NamedKey::Del)};
        const int key = kNamed[vk - kVkPrior];
        return key == kNone ? kNoKey : NamedKeyCode(static_cast<NamedKey>(key), mods);
    }
    const uint8_t sc = static_cast<uint8_t>(scan);
    // AltGr arrives as right Alt with left Ctrl and types a character.
    const bool altGr = (state & kRightAlt) && (state & kLeftCtrl) && ch >= 0x20;
    if ((mods & kModAlt) && !altGr && sc != 0) {
        // The BIOS Alt codes: the digit row follows the keypad's Alt+digit
        // range; Alt+Tab and Alt+Space have codes of their own.
        if (sc >= 0x02 && sc <= 0x0D) return (sc + 0x76) << 8;
        if (sc == 0x0F) return 0xA500;
        if (sc == 0x39) return 0x3920;
        return sc << 8;
    }
    if (ch == 0) return kNoKey;
    if (ch < 0x80) return CharKeyCode(static_cast<uint8_t>(ch), sc);
    const int typed = TypedCharCode(ch);
    return typed == kNoKey ? kNoKey : CharKeyCode(static_cast<uint8_t>(typed), sc);
}

}  // namespace

void DecodeWin32Record(TermInput& in, const CsiSequence& seq, uint64_t nowMs) {
    const int vk = seq.Get(0, 0, 0), scan = seq.Get(1, 0, 0), unit = seq.Get(2, 0, 0),
              state = seq.Get(4, 0, 0);
    const bool down = seq.Get(3, 0, 0) == 1;
    const int repeat = seq.Get(5, 0, 1);
    in.modifierEvents = true;

    // The UTF-16 unit: a pair's first half waits for its second.
    char32_t ch = static_cast<char32_t>(unit & 0xFFFF);
    if (down && ch >= 0xD800 && ch <= 0xDBFF) {
        in.highSurrogate = static_cast<char16_t>(ch);
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (!down) return;
        const char32_t high = in.highSurrogate;
        in.highSurrogate = 0;
        if (high == 0) return;
        ch = 0x10000 + ((high - 0xD800) << 10) + (ch - 0xDC00);
    }

    if (vk == 0) {
        // Characters the terminal passes on as records, such as the bytes of
        // a mouse report or a paste: decoded as if they had come directly.
        if (down && ch != 0) {
            std::string bytes;
            AppendUtf8(bytes, ch);
            FeedUnwrapped(in, bytes, nowMs);
        }
        return;
    }
    if (IsModifier(vk)) {
        ModifierKey(in, vk, scan, state, down);
        return;
    }
    SyncHeldKeys(in, ModsOf(state));
    if (!down || vk == kVkCapital || vk == kVkNumLock || vk == kVkScroll) return;
    const int code = KeyDown(vk, scan, ch, state);
    for (int i = 0; i < repeat && i < kMaxRepeat; ++i) PushKeyCode(in, code);
}
