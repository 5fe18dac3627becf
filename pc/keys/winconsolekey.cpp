#include "pc/keys/winconsolekey.h"

#include "pc/keys/keymap.h"

namespace {

// Virtual key codes.
constexpr uint16_t kVkCancel = 0x03, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
                   kVkPause = 0x13, kVkCapital = 0x14, kVkPrior = 0x21, kVkDelete = 0x2E,
                   kVkF1 = 0x70, kVkF12 = 0x7B, kVkNumLock = 0x90, kVkScroll = 0x91,
                   kVkLeftShift = 0xA0, kVkRightShift = 0xA1, kVkLeftControl = 0xA2,
                   kVkRightControl = 0xA3, kVkLeftMenu = 0xA4, kVkRightMenu = 0xA5;

constexpr uint16_t kRightShiftScan = 0x36;

// The unshifted character of a key of the US layout, by its virtual key, for
// a record that carries none although the BIOS has a code for the key: Esc,
// Enter, Tab and Backspace (Wine's console gives Esc so), and a letter, digit
// or punctuation key with Ctrl or Alt held (Ctrl+2, Ctrl+-). Without Ctrl or
// Alt such a key with no character is a dead key, whose character comes with
// the next key: 0 then, as for keys off the layout.
char32_t VirtualKeyChar(uint16_t vk, uint8_t mods) {
    constexpr uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B,
                       kVkSpace = 0x20, kVk0 = 0x30, kVk9 = 0x39, kVkA = 0x41, kVkZ = 0x5A,
                       kVkOem1 = 0xBA, kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem7 = 0xDE;
    switch (vk) {
        case kVkBack:
        case kVkTab:
        case kVkReturn:
        case kVkEscape:
        case kVkSpace:
            return vk;
        default:
            break;
    }
    if ((mods & (kModCtrl | kModAlt)) == 0) return 0;
    if (vk >= kVk0 && vk <= kVk9) return vk;
    if (vk >= kVkA && vk <= kVkZ) return vk - kVkA + 'a';
    // ; = , - . / ` then [ \ ] '
    if (vk >= kVkOem1 && vk <= kVkOem3) return U";=,-./`"[vk - kVkOem1];
    if (vk >= kVkOem4 && vk <= kVkOem7) return U"[\\]'"[vk - kVkOem4];
    return 0;
}

}  // namespace

uint8_t RecordMods(uint32_t state) {
    uint8_t mods = 0;
    if (state & kShiftPressed) mods |= kModShift;
    if (state & (kLeftCtrlPressed | kRightCtrlPressed)) mods |= kModCtrl;
    if (state & (kLeftAltPressed | kRightAltPressed)) mods |= kModAlt;
    return mods;
}

ModifierKey RecordModifier(uint16_t vk, uint16_t scan, uint32_t state) {
    switch (vk) {
        case kVkShift:
        case kVkLeftShift:
        case kVkRightShift:
            return {kModShift, vk == kVkRightShift || scan == kRightShiftScan};
        case kVkControl:
        case kVkLeftControl:
        case kVkRightControl:
            return {kModCtrl, vk == kVkRightControl || (state & kEnhancedKey) != 0};
        case kVkMenu:
        case kVkLeftMenu:
        case kVkRightMenu:
            return {kModAlt, vk == kVkRightMenu || (state & kEnhancedKey) != 0};
        default:
            return {0, false};
    }
}

bool IsLockKey(uint16_t vk) {
    return vk == kVkCapital || vk == kVkNumLock || vk == kVkScroll;
}

int RecordKeyCode(uint16_t vk, uint16_t scan, char32_t ch, uint32_t state) {
    const uint8_t mods = RecordMods(state);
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
    const bool altGr = (state & kRightAltPressed) && (state & kLeftCtrlPressed) && ch >= 0x20;
    if ((mods & kModAlt) && !altGr && sc != 0) {
        // The BIOS Alt codes: the digit row follows the keypad's Alt+digit
        // range; Alt+Tab and Alt+Space have codes of their own.
        if (sc >= 0x02 && sc <= 0x0D) return (sc + 0x76) << 8;
        if (sc == 0x0F) return 0xA500;
        if (sc == 0x39) return 0x3920;
        return sc << 8;
    }
    if (ch == 0) {
        const char32_t plain = VirtualKeyChar(vk, mods);
        return plain == 0 ? kNoKey : AsciiKeyCode(plain, mods);
    }
    if (ch < 0x80) return CharKeyCode(static_cast<uint8_t>(ch), sc);
    const int typed = TypedCharCode(ch);
    return typed == kNoKey ? kNoKey : CharKeyCode(static_cast<uint8_t>(typed), sc);
}
