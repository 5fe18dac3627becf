// The US PC keyboard layout and the BIOS codes of its keys.
#include "pc/keys/keymap.h"

#include <array>
#include <string_view>

#include "pc/text/codepage.h"

namespace {

// Each row of the keyboard: its unshifted and shifted characters and the scan
// code of its first key.
struct KeyRow {
    // MakeCharKeys walks both strings with one index bounded by the length of `plain`, so a
    // character added to one needs its partner at the same place in the other.
    std::string_view plain, shifted;
    uint8_t firstScan;
};
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},  {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E}, {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},      {" ", " ", 0x39},
};

struct CharKey {
    uint8_t scan = 0;  // 0: not on the keyboard
    char plain = 0;    // the character of the key without Shift
    char shifted = 0;  // and with it
};

// Turns the rows into a table indexed by ASCII code, at compile time. Entries that no row fills
// keep scan 0, which AsciiKeyCode reads as "no such key".
constexpr std::array<CharKey, 128> MakeCharKeys() {
    std::array<CharKey, 128> keys{};
    for (const KeyRow& row : kRows)
        for (size_t i = 0; i < row.plain.size(); ++i) {
            // In the row that starts at 0x10, 'w' is at index 1 and so gets scan 0x11, with 'W' as
            // its shifted character.
            const CharKey key{static_cast<uint8_t>(row.firstScan + i), row.plain[i],
                              row.shifted[i]};
            keys[static_cast<uint8_t>(row.plain[i])] = key;
            keys[static_cast<uint8_t>(row.shifted[i])] = key;
        }
    return keys;
}
constexpr std::array<CharKey, 128> kCharKeys = MakeCharKeys();

// Plain, Shift, Ctrl and Alt codes of the named keys, in NamedKey order.
constexpr KeyCode kNamedCodes[][4] = {
    {kKeyF1, kKeyShiftF1, kKeyCtrlF1, kKeyAltF1},
    {kKeyF2, kKeyShiftF2, kKeyCtrlF2, kKeyAltF2},
    {kKeyF3, kKeyShiftF3, kKeyCtrlF3, kKeyAltF3},
    {kKeyF4, kKeyShiftF4, kKeyCtrlF4, kKeyAltF4},
    {kKeyF5, kKeyShiftF5, kKeyCtrlF5, kKeyAltF5},
    {kKeyF6, kKeyShiftF6, kKeyCtrlF6, kKeyAltF6},
    {kKeyF7, kKeyShiftF7, kKeyCtrlF7, kKeyAltF7},
    {kKeyF8, kKeyShiftF8, kKeyCtrlF8, kKeyAltF8},
    {kKeyF9, kKeyShiftF9, kKeyCtrlF9, kKeyAltF9},
    {kKeyF10, kKeyShiftF10, kKeyCtrlF10, kKeyAltF10},
    {kKeyF11, kKeyShiftF11, kKeyCtrlF11, kKeyAltF11},
    {kKeyF12, kKeyShiftF12, kKeyCtrlF12, kKeyAltF12},
    {kKeyUp, kKeyUp, kKeyCtrlUp, kKeyAltUp},
    {kKeyDown, kKeyDown, kKeyCtrlDown, kKeyAltDown},
    {kKeyLeft, kKeyLeft, kKeyCtrlLeft, kKeyAltLeft},
    {kKeyRight, kKeyRight, kKeyCtrlRight, kKeyAltRight},
    {kKeyHome, kKeyHome, kKeyCtrlHome, kKeyAltHome},
    {kKeyEnd, kKeyEnd, kKeyCtrlEnd, kKeyAltEnd},
    {kKeyPgUp, kKeyPgUp, kKeyCtrlPgUp, kKeyAltPgUp},
    {kKeyPgDn, kKeyPgDn, kKeyCtrlPgDn, kKeyAltPgDn},
    {kKeyIns, kKeyIns, kKeyCtrlIns, kKeyAltIns},
    {kKeyDel, kKeyDel, kKeyCtrlDel, kKeyAltDel},
};

// Scan 0x1E with character 0x61 makes 0x1E61, the code of a plain 'a'; ScanOf takes the high byte
// back out.
constexpr KeyCode Code(uint8_t scan, uint8_t ch) {
    return static_cast<KeyCode>(scan << 8 | ch);
}

}  // namespace

KeyCode NamedKeyCode(NamedKey key, uint8_t mods) {
    const KeyCode* forms = kNamedCodes[static_cast<size_t>(key)];
    // The order of these tests decides which modifier counts when several are held: F1 with Ctrl
    // and Shift gives kKeyCtrlF1.
    if (mods & kModAlt) return forms[3];
    if (mods & kModCtrl) return forms[2];
    if (mods & kModShift) return forms[1];
    return forms[0];
}

int AsciiKeyCode(char32_t c, uint8_t mods) {
    // Shift matters only where neither Alt nor Ctrl is held; in the special keys below it changes
    // Tab alone.
    const bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;
    switch (c) {
        case 0x0D:
            return alt ? kKeyAltEnter : ctrl ? kKeyCtrlEnter : kKeyEnter;
        case 0x09:
            return alt ? kKeyAltTab : ctrl ? kKeyCtrlTab : shift ? kKeyShiftTab : kKeyTab;
        case 0x08:
        case 0x7F:
            return alt ? kKeyAltBackspace : ctrl ? kKeyCtrlBackspace : kKeyBackspace;
        case 0x1B:
            return alt ? kKeyAltEsc : kKeyEsc;
        default:
            break;
    }
    // Testing the range before the lookup keeps the index inside the 128 entries.
    if (c >= 0x80 || kCharKeys[c].scan == 0) return kNoKey;
    const CharKey& key = kCharKeys[c];
    // This stands ahead of the modifier branches because they would change the code: Alt would
    // give 0x3900, and Ctrl would give kNoKey.
    if (key.scan == ScanOf(kKeySpace)) return kKeySpace;  // the same with any modifier
    // The key's character is replaced by 0. For '0', scan 0x0B + 0x76 = 0x81 gives 0x8100, while
    // '[' is past the digit row and keeps its scan, 0x1A00.
    if (alt) {
        // The digit row's Alt codes follow the keypad's Alt+digit range.
        if (key.scan <= 0x0D) return Code(static_cast<uint8_t>(key.scan + 0x76), 0);
        return Code(key.scan, 0);
    }
    if (ctrl) {
        if (key.plain >= 'a' && key.plain <= 'z') return Code(key.scan, key.plain - 'a' + 1);
        // Matching the unshifted character lets '@' and '2' both reach 0x0300, and '_' and '-'
        // both reach 0x0C1F. Other keys, such as '1', have no Ctrl code.
        switch (key.plain) {
            case '[':
                return 0x1A1B;
            case ']':
                return 0x1B1D;
            case '\\':
                return 0x2B1C;
            case '2':
                return 0x0300;
            case '6':
                return 0x071E;
            case '-':
                return 0x0C1F;
            default:
                return kNoKey;
        }
    }
    // Shift never turns a shifted character back: 'A' stays 'A' with or without it, and 'a' with
    // Shift gives 0x1E41.
    const char ch = shift ? key.shifted : static_cast<char>(c);
    return Code(key.scan, static_cast<uint8_t>(ch));
}

int ByteKeyCode(uint8_t byte) {
    switch (byte) {
        case 0x0D:
            return kKeyEnter;
        case 0x08:
        case 0x7F:
            return kKeyBackspace;
        case 0x09:
            return kKeyTab;
        case 0x1B:
            return kKeyEsc;
        case 0x00:
            return 0x0300;  // Ctrl+@, which terminals also send for Ctrl+Space
        case 0x1C:
            return 0x2B1C;
        case 0x1D:
            return 0x1B1D;
        case 0x1E:
            return 0x071E;
        case 0x1F:
            return 0x0C1F;
        default:
            break;
    }
    // The bytes left here are 0x01 to 0x1A without Backspace, Tab and Enter, so the sum stays
    // within 'a' to 'z': 0x0A becomes 'j' and gives 0x240A.
    if (byte < 0x20) return AsciiKeyCode(static_cast<char32_t>('a' + byte - 1), kModCtrl);
    // Printable bytes get their US key, and bytes from 0x80 up give kNoKey, so CP866 characters
    // have to come through CharKeyCode or TypedCharCode.
    return AsciiKeyCode(byte, 0);
}

int AltByteKeyCode(uint8_t byte) {
    switch (byte) {
        case 0x0A:
            return AsciiKeyCode(0x0D, kModAlt);
        // The bytes that ByteKeyCode maps to Ctrl with a digit or sign are named by that key here,
        // as the letter sum below does not fit them. Zero becomes Alt+2: 0x03 + 0x76 = 0x79, so
        // 0x7900.
        case 0x00:
            return AsciiKeyCode('2', kModAlt);
        case 0x1C:
            return AsciiKeyCode('\\', kModAlt);
        case 0x1D:
            return AsciiKeyCode(']', kModAlt);
        case 0x1E:
            return AsciiKeyCode('6', kModAlt);
        case 0x1F:
            return AsciiKeyCode('-', kModAlt);
        // Without these cases 0x08, 0x09 and 0x0D would be taken as Alt with 'h', 'i' and 'm', and
        // 0x1B as Alt with '{'.
        case 0x08:
        case 0x09:
        case 0x0D:
        case 0x1B:
        case 0x7F:
            return AsciiKeyCode(byte, kModAlt);
        default:
            break;
    }
    if (byte < 0x20) return AsciiKeyCode(static_cast<char32_t>('a' + byte - 1), kModAlt);
    return AsciiKeyCode(byte, kModAlt);
}

KeyCode CharKeyCode(uint8_t cp866, uint8_t scan) {
    return Code(scan, cp866);
}

int TypedCharCode(char32_t cp) {
    // ASCII needs no conversion and gains its scan code from the layout, so 'a' gives 0x1E61.
    // Other characters carry just their CP866 byte.
    if (cp < 0x80) return AsciiKeyCode(cp, 0);
    const int b = UnicodeToCp866(cp);
    return b < 0 ? kNoKey : CharKeyCode(static_cast<uint8_t>(b));
}

// The two Shift keys keep separate flags, while either side of Ctrl or Alt sets the one shared
// flag. Releasing one Ctrl therefore leaves kBiosCtrl set as long as the other is still in `held`.
uint8_t HeldShiftFlags(uint8_t held) {
    uint8_t flags = 0;
    if (held & kHeldRightShift) flags |= kBiosRightShift;
    if (held & kHeldLeftShift) flags |= kBiosLeftShift;
    if (held & kHeldCtrls) flags |= kBiosCtrl;
    if (held & kHeldAlts) flags |= kBiosAlt;
    return flags;
}
