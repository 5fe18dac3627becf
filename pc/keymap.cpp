// The US PC keyboard layout and the BIOS codes of its keys.
#include "pc/keymap.h"

#include <array>
#include <string_view>

#include "pc/codepage.h"

namespace {

// Each row of the keyboard: its unshifted and shifted characters and the scan
// code of its first key.
struct KeyRow {
    // Position i in both strings is the same key, with scan code firstScan + i, so the two must be
    // equally long.
    std::string_view plain, shifted;
    uint8_t firstScan;
};
// A row can run only while its scan codes are consecutive: the backtick ends one at 0x29, and the
// backslash needs its own because it sits at 0x2B.
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},  {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E}, {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},      {" ", " ", 0x39},
};

struct CharKey {
    // Zero can mark an absent character because the lowest scan code in kRows is 0x02.
    uint8_t scan = 0;  // 0: not on the keyboard
    char plain = 0;    // the character of the key without Shift
    char shifted = 0;  // and with it
};

constexpr std::array<CharKey, 128> MakeCharKeys() {
    std::array<CharKey, 128> keys{};
    for (const KeyRow& row : kRows)
        for (size_t i = 0; i < row.plain.size(); ++i) {
            const CharKey key{static_cast<uint8_t>(row.firstScan + i), row.plain[i],
                              row.shifted[i]};
            // Both characters lead to the same record, so a lookup of 'a' or 'A' finds scan code
            // 0x1E and the whole pair.
            keys[static_cast<uint8_t>(row.plain[i])] = key;
            keys[static_cast<uint8_t>(row.shifted[i])] = key;
        }
    return keys;
}
constexpr std::array<CharKey, 128> kCharKeys = MakeCharKeys();

// Plain, Shift, Ctrl and Alt codes of the named keys, in NamedKey order.
constexpr KeyCode kNamedCodes[][4] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},  // F1 F2
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},  // F3 F4
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},  // F5 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},  // F7 F8
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},  // F9 F10
    {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00},  // F11 F12
    {0x4800, 0x4800, 0x8D00, 0x9800}, {0x5000, 0x5000, 0x9100, 0xA000},  // Up Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00}, {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Left Right
    {0x4700, 0x4700, 0x7700, 0x9700}, {0x4F00, 0x4F00, 0x7500, 0x9F00},  // Home End
    {0x4900, 0x4900, 0x8400, 0x9900}, {0x5100, 0x5100, 0x7600, 0xA100},  // PgUp PgDn
    {0x5200, 0x5200, 0x9200, 0xA200}, {0x5300, 0x5300, 0x9300, 0xA300},  // Ins Del
};

constexpr KeyCode Code(uint8_t scan, uint8_t ch) {
    return static_cast<KeyCode>(scan << 8 | ch);
}

}  // namespace

KeyCode NamedKeyCode(NamedKey key, uint8_t mods) {
    // The enum value is the row index, with no range check, so a key added to NamedKey needs its
    // row at the same place in the table.
    const KeyCode* forms = kNamedCodes[static_cast<size_t>(key)];
    if (mods & kModAlt) return forms[3];
    if (mods & kModCtrl) return forms[2];
    if (mods & kModShift) return forms[1];
    return forms[0];
}

// Enter, Tab, Backspace and Esc are settled first, as kCharKeys has no entries for them. Printable
// characters then go through the table, with Alt tested before Ctrl and Ctrl before Shift.
int AsciiKeyCode(char32_t c, uint8_t mods) {
    const bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;
    switch (c) {
        case 0x0D:
            return alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D;
        case 0x09:
            return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : 0x0F09;
        case 0x08:
        case 0x7F:
            return alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08;
        case 0x1B:
            return alt ? 0x0100 : kEscKey;
        default:
            break;
    }
    // The range test has to come first, since the table has 128 entries. Control characters not
    // handled above, such as 0x03, have scan 0 and end here too.
    if (c >= 0x80 || kCharKeys[c].scan == 0) return kNoKey;
    const CharKey& key = kCharKeys[c];
    if (key.scan == 0x39) return 0x3920;  // the space bar gives the same with any modifier
    // '1' has scan 0x02 and gives 0x7800; '=' has 0x0D and gives 0x8300. Past that row the scan
    // code is kept, so 'a' gives 0x1E00.
    if (alt) {
        // The digit row's Alt codes follow the keypad's Alt+digit range.
        if (key.scan <= 0x0D) return Code(static_cast<uint8_t>(key.scan + 0x76), 0);
        return Code(key.scan, 0);
    }
    if (ctrl) {
        // Working from key.plain makes 'C' and 'c' alike: scan 0x2E and 'c' - 'a' + 1 = 3 give
        // 0x2E03.
        if (key.plain >= 'a' && key.plain <= 'z') return Code(key.scan, key.plain - 'a' + 1);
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
    // Without Shift the character stays as given, so 'A' yields 0x1E41 even with no modifier,
    // while '1' with Shift becomes '!', 0x0221.
    const char ch = shift ? key.shifted : static_cast<char>(c);
    return Code(key.scan, static_cast<uint8_t>(ch));
}

int ByteKeyCode(uint8_t byte) {
    switch (byte) {
        case 0x0D:
            return 0x1C0D;
        case 0x08:
        case 0x7F:
            return 0x0E08;
        case 0x09:
            return 0x0F09;
        case 0x1B:
            return kEscKey;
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
    // Byte 0x03 becomes 'c' with Ctrl. The cases above must be taken out first: 0x0D would
    // otherwise turn into Ctrl+M, and 0x1C would land on '|', past the letters.
    if (byte < 0x20) return AsciiKeyCode(static_cast<char32_t>('a' + byte - 1), kModCtrl);
    return AsciiKeyCode(byte, 0);
}

int AltByteKeyCode(uint8_t byte) {
    switch (byte) {
        // A line feed counts as Enter here and gives 0x1C00, although ByteKeyCode takes the same
        // byte as Ctrl+J.
        case 0x0A:
            return AsciiKeyCode(0x0D, kModAlt);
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
        case 0x08:
        case 0x09:
        case 0x0D:
        case 0x1B:
        case 0x7F:
            return AsciiKeyCode(byte, kModAlt);
        default:
            break;
    }
    // The Ctrl that the control byte implies is dropped: 0x03 becomes 'c' with Alt alone, 0x2E00.
    if (byte < 0x20) return AsciiKeyCode(static_cast<char32_t>('a' + byte - 1), kModAlt);
    return AsciiKeyCode(byte, kModAlt);
}

KeyCode CharKeyCode(uint8_t cp866, uint8_t scan) {
    return Code(scan, cp866);
}

int TypedCharCode(char32_t cp) {
    // ASCII takes the keyboard route even for control characters, so 0x03 gives kNoKey here and
    // not Ctrl+C as in ByteKeyCode.
    if (cp < 0x80) return AsciiKeyCode(cp, 0);
    const int b = UnicodeToCp866(cp);
    return b < 0 ? kNoKey : CharKeyCode(static_cast<uint8_t>(b));
}
