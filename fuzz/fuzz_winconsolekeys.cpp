// Fuzz target: the Windows console's input records, as the console (or
// Windows Terminal's win32-input-mode) gives them: key records through the
// key-code table and the held modifiers, mouse records, focus losses and the
// mouse driver's polls. Whatever the fields, nothing may crash, the queues
// stay bounded and every result is one the program can take.
//
// Each step is a kind byte k and then, for a key or mouse record, 11 bytes
// of fields:
//   k % 4 == 0  a key record: virtual key (2), scan code (2), UTF-16 unit (2),
//               down (1), control-key state (2, its 9 bits), repeat (1), and
//               one byte unused
//   k % 4 == 1  a mouse record: column (2), row (2), buttons (4), control-key
//               state (2), flags (1); the pointer shown when k & 4
//   k % 4 == 2  the focus lost
//   k % 4 == 3  a poll of the mouse, or when k & 4 the history forgotten
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pc/keys/keymap.h"
#include "pc/keys/winconsoleinput.h"
#include "pc/keys/winconsolekey.h"

namespace {

constexpr size_t kFieldBytes = 11;
constexpr uint32_t kStateBits = 0x1FF;    // the control-key state's flags
constexpr uint8_t kShiftFlagBits = 0x7F;  // Shift, Ctrl, Alt and the three locks
constexpr uint16_t kButtonBits = 0x07;    // left, right, middle

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_winconsolekeys: %s\n", what);
    std::abort();
}

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void CheckKey(const WinConsoleKeyEvent& e) {
    const int code = RecordKeyCode(e.vk, e.scan, e.unit, e.state);
    if (code != kNoKey && (code < 0 || code > 0xFFFF)) Fail("a key code outside 16 bits");
    const ModifierKey m = RecordModifier(e.vk, e.scan, e.state);
    if (m.modifier != 0 && m.modifier != kModShift && m.modifier != kModCtrl &&
        m.modifier != kModAlt)
        Fail("a modifier key that is no single modifier");
    if (RecordMods(e.state) & ~(kModShift | kModCtrl | kModAlt))
        Fail("modifiers outside kMod bits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WinConsoleInput in;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t k = data[pos++];
        const bool fields = k % 4 < 2;
        if (fields && size - pos < kFieldBytes) break;
        const uint8_t* f = data + pos;
        switch (k % 4) {
            case 0: {
                const WinConsoleKeyEvent e{Word(f),
                                           Word(f + 2),
                                           static_cast<char16_t>(Word(f + 4)),
                                           f[6] != 0,
                                           Word(f + 7) & kStateBits,
                                           f[9]};
                CheckKey(e);
                FeedWinConsoleKey(in, e);
                break;
            }
            case 1: {
                const WinConsoleMouseEvent e{static_cast<int16_t>(Word(f)),
                                             static_cast<int16_t>(Word(f + 2)),
                                             static_cast<uint32_t>(Word(f + 4) | Word(f + 6) << 16),
                                             Word(f + 8) & kStateBits, f[10]};
                FeedWinConsoleMouse(in, e, (k & 4) != 0);
                break;
            }
            case 2:
                WinConsoleFocusLost(in);
                break;
            default:
                if (k & 4) {
                    ForgetButtonHistory(in);
                } else {
                    const ButtonSample s = PollWinConsoleMouse(in);
                    if ((s.buttons & 0xFF) & ~kButtonBits)
                        Fail("polled buttons outside the BIOS bits");
                    if (s.col >= kScreenCols || s.row >= kScreenRows) Fail("a poll off the screen");
                }
                break;
        }
        if (fields) pos += kFieldBytes;
        if (in.keys.size() > kMaxWinConsoleKeys) Fail("key queue beyond its bound");
        if (in.samples.size() > kMaxButtonSamples) Fail("button samples beyond their bound");
        if (WinConsoleShiftFlags(in) & ~kShiftFlagBits) Fail("shift flags outside their bits");
        if (in.mouse.col >= kScreenCols || in.mouse.row >= kScreenRows)
            Fail("the mouse off the screen");
    }
    return 0;
}
