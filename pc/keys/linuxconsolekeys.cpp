// The Linux console's medium-raw key codes (<linux/input-event-codes.h>) as
// BIOS keys of a US PC keyboard, with the modifiers and locks followed here.
#include "pc/keys/linuxconsolekeys.h"

#include <string_view>

#include "pc/keys/keymap.h"

namespace {
using namespace std::string_view_literals;

constexpr uint8_t kReleaseBit = 0x80;
constexpr char kEsc = 0x1B;
constexpr size_t kMaxAnswer = 64;  // longer answers are none of ours: dropped

// Key codes of the keys handled by name.
enum : uint8_t {
    kKeyCodeLeftCtrl = 29,
    kKeyCodeLeftShift = 42,
    kKeyCodeRightShift = 54,
    kKeyCodeKeypadStar = 55,
    kKeyCodeLeftAlt = 56,
    kKeyCodeCapsLock = 58,
    kKeyCodeF1 = 59,  // to F10 at 68
    kKeyCodeNumLock = 69,
    kKeyCodeKeypad7 = 71,  // the keypad block to '.' at 83
    kKeyCodeKeypadDot = 83,
    kKeyCodeF11 = 87,
    kKeyCodeF12 = 88,
    kKeyCodeKeypadEnter = 96,
    kKeyCodeRightCtrl = 97,
    kKeyCodeKeypadSlash = 98,
    kKeyCodeRightAlt = 100,
    kKeyCodeHome = 102,  // the cursor and editing block to Delete at 111
    kKeyCodeDelete = 111,
};

// The character of each main key without Shift, by key code (its set-1 scan
// code); 0 where the key has none.
constexpr std::string_view kMainKeys =
    "\0\x1b"
    "1234567890-=\x08\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 "sv;

// The keypad from 7 to '.', row by row: its digit or sign (the signs with
// any lock state), and the named key a digit is without Num Lock (or with
// Shift held while it is on).
struct KeypadKey {
    char ch;
    int named;  // a NamedKey, or -1 for none
};
constexpr KeypadKey kKeypad[] = {
    {'7', static_cast<int>(NamedKey::Home)},  {'8', static_cast<int>(NamedKey::Up)},
    {'9', static_cast<int>(NamedKey::PgUp)},  {'-', -1},
    {'4', static_cast<int>(NamedKey::Left)},  {'5', -1},
    {'6', static_cast<int>(NamedKey::Right)}, {'+', -1},
    {'1', static_cast<int>(NamedKey::End)},   {'2', static_cast<int>(NamedKey::Down)},
    {'3', static_cast<int>(NamedKey::PgDn)},  {'0', static_cast<int>(NamedKey::Ins)},
    {'.', static_cast<int>(NamedKey::Del)},
};

// The cursor and editing block from Home to Delete.
constexpr NamedKey kEditBlock[] = {NamedKey::Home,  NamedKey::Up,  NamedKey::PgUp, NamedKey::Left,
                                   NamedKey::Right, NamedKey::End, NamedKey::Down, NamedKey::PgDn,
                                   NamedKey::Ins,   NamedKey::Del};

uint8_t HeldBit(uint8_t code) {
    switch (code) {
        case kKeyCodeLeftShift:
            return kHeldLeftShift;
        case kKeyCodeRightShift:
            return kHeldRightShift;
        case kKeyCodeLeftCtrl:
            return kHeldLeftCtrl;
        case kKeyCodeRightCtrl:
            return kHeldRightCtrl;
        case kKeyCodeLeftAlt:
            return kHeldLeftAlt;
        case kKeyCodeRightAlt:  // AltGr, the right Alt of a PC keyboard
            return kHeldRightAlt;
        default:
            return 0;
    }
}

uint8_t Modifiers(const LinuxConsoleKeys& kbd) {
    uint8_t mods = 0;
    if (kbd.held & kHeldShifts) mods |= kModShift;
    if (kbd.held & kHeldCtrls) mods |= kModCtrl;
    if (kbd.held & kHeldAlts) mods |= kModAlt;
    return mods;
}

// The function key number (1-12) of a key code, 0 for other keys.
int FunctionKey(uint8_t code) {
    if (code >= kKeyCodeF1 && code < kKeyCodeF1 + 10) return code - kKeyCodeF1 + 1;
    if (code == kKeyCodeF11) return 11;
    if (code == kKeyCodeF12) return 12;
    return 0;
}

int PressCode(LinuxConsoleKeys& kbd, uint8_t code) {
    const uint8_t mods = Modifiers(kbd);
    const auto unshifted = static_cast<uint8_t>(mods & ~kModShift);
    if (const int fn = FunctionKey(code); fn != 0)
        return NamedKeyCode(static_cast<NamedKey>(fn - 1), mods);
    if (code >= kKeyCodeHome && code <= kKeyCodeDelete)
        return NamedKeyCode(kEditBlock[code - kKeyCodeHome], mods);
    if (code >= kKeyCodeKeypad7 && code <= kKeyCodeKeypadDot) {
        const KeypadKey& key = kKeypad[code - kKeyCodeKeypad7];
        const bool digits = kbd.numLock != ((mods & kModShift) != 0);
        if (digits || key.ch == '-' || key.ch == '+')
            return AsciiKeyCode(static_cast<unsigned char>(key.ch), unshifted);
        if (key.named < 0) return kNoKey;  // 5 without Num Lock
        return NamedKeyCode(static_cast<NamedKey>(key.named), unshifted);
    }
    if (code == kKeyCodeKeypadEnter) return AsciiKeyCode(0x0D, mods);
    if (code == kKeyCodeKeypadSlash) return AsciiKeyCode('/', unshifted);
    if (code == kKeyCodeKeypadStar) return AsciiKeyCode('*', unshifted);
    if (code >= kMainKeys.size() || kMainKeys[code] == 0) return kNoKey;
    const char ch = kMainKeys[code];
    uint8_t charMods = mods;
    // Caps Lock shifts the letters only, and only where no Ctrl or Alt is held.
    if (kbd.capsLock && ch >= 'a' && ch <= 'z' && !(mods & (kModCtrl | kModAlt)))
        charMods ^= kModShift;
    return AsciiKeyCode(static_cast<unsigned char>(ch), charMods);
}

void KeyEvent(LinuxConsoleKeys& kbd, uint8_t code, bool release, LinuxConsoleKeyOutput& out) {
    if (const uint8_t bit = HeldBit(code); bit != 0) {
        kbd.held = release ? static_cast<uint8_t>(kbd.held & ~bit) : (kbd.held | bit);
        return;
    }
    if (release) return;
    if (code == kKeyCodeCapsLock) {
        kbd.capsLock = !kbd.capsLock;
        return;
    }
    if (code == kKeyCodeNumLock) {
        kbd.numLock = !kbd.numLock;
        return;
    }
    const uint8_t mods = Modifiers(kbd);
    if (const int fn = FunctionKey(code);
        fn != 0 && (mods & (kModCtrl | kModAlt)) == (kModCtrl | kModAlt)) {
        // The console switch the kernel's keymap would make; the releases of
        // the held keys go to the console switched to.
        out.switchTo = fn;
        kbd.held = 0;
        return;
    }
    if (const int key = PressCode(kbd, code); key != kNoKey)
        out.keys.push_back(static_cast<KeyCode>(key));
}

// Adds a byte to the answer being collected; a complete one is handed on.
void AnswerByte(LinuxConsoleKeys& kbd, char b, LinuxConsoleKeyOutput& out) {
    kbd.answer += b;
    const size_t n = kbd.answer.size();
    // ESC [ M and three bytes: a mouse report in the X10 form.
    const bool mouse = n >= 3 && kbd.answer[2] == 'M';
    const bool complete = mouse ? n == 6 : n >= 3 && b >= 0x40 && b <= 0x7E;
    if (complete) {
        if (!kbd.dropping) out.answers += kbd.answer;
        kbd.answer.clear();
        kbd.dropping = false;
    } else if (n > kMaxAnswer) {
        kbd.answer.resize(3);  // read on to its end, kept no longer
        kbd.dropping = true;
    }
}
}  // namespace

void FeedLinuxConsoleKeys(LinuxConsoleKeys& kbd, const char* bytes, size_t count,
                          LinuxConsoleKeyOutput& out) {
    for (size_t i = 0; i < count; ++i) {
        const char b = bytes[i];
        const auto u = static_cast<uint8_t>(b);
        if (!kbd.answer.empty()) {
            AnswerByte(kbd, b, out);
        } else if (kbd.longBytes > 0) {
            --kbd.longBytes;  // no key of 128 or over is one of the PC keyboard's
        } else if ((u & ~kReleaseBit) == 0) {
            kbd.longBytes = 2;
        } else if (b == kEsc && i + 1 < count && bytes[i + 1] == '[') {
            kbd.answer = "\x1b[";
            ++i;
        } else {
            KeyEvent(kbd, static_cast<uint8_t>(u & ~kReleaseBit), (u & kReleaseBit) != 0, out);
        }
    }
}

uint8_t LinuxConsoleShiftFlags(const LinuxConsoleKeys& kbd) {
    return HeldShiftFlags(kbd.held);
}
