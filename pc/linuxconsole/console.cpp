#include "pc/linuxconsole/console.h"

#ifdef __linux__
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#endif

#include "pc/linuxconsole/keyboard.h"
#include "pc/pc.h"

#ifdef __linux__
namespace {
// The console's shift state through TIOCLINUX subcode TIOCL_GETSHIFTSTATE;
// false where fd is no virtual console.
bool ReadShiftState(int fd, int& state) {
    char request = TIOCL_GETSHIFTSTATE;
    if (ioctl(fd, TIOCLINUX, &request) != 0) return false;
    state = static_cast<unsigned char>(request);
    return true;
}
}  // namespace

bool IsLinuxConsole(int fd) {
    int state = 0;
    return ReadShiftState(fd, state);
}

bool LinuxConsoleHeld(const LinuxConsole& console, int fd, uint8_t& flags) {
    if (console.rawKeyboard) {
        flags = LinuxConsoleShiftFlags(console.keys);
        return true;
    }
    int state = 0;
    if (!console.present || !ReadShiftState(fd, state)) return false;
    flags = LinuxShiftToBios(state);
    return true;
}

uint8_t LinuxShiftToBios(int state) {
    // The kernel's shift state has one bit per modifier of its keymaps, bit
    // KG_SHIFT for Shift, KG_CTRL for Ctrl and so on.
    constexpr auto held = [](int kg) { return 1 << kg; };
    if (state < 0) return 0;
    uint8_t bios = 0;
    if (state & held(KG_SHIFTL)) bios |= kBiosLeftShift;
    if (state & held(KG_SHIFTR)) bios |= kBiosRightShift;
    // Plain Shift: which side is unknown.
    if ((state & held(KG_SHIFT)) && !(bios & kBiosShift)) bios |= kBiosLeftShift;
    if (state & (held(KG_CTRL) | held(KG_CTRLL) | held(KG_CTRLR))) bios |= kBiosCtrl;
    if (state & (held(KG_ALT) | held(KG_ALTGR))) bios |= kBiosAlt;  // AltGr is the right Alt
    return bios;
}
#else
bool IsLinuxConsole(int) {
    return false;
}

bool LinuxConsoleHeld(const LinuxConsole&, int, uint8_t&) {
    return false;
}
#endif

void TakeLinuxConsoleKeys(LinuxConsole& console, int fd) {
    if (!console.present || console.rawKeyboard) return;
    LinuxConsoleLocks locks;
    console.rawKeyboard = TakeLinuxConsoleKeyboard(fd, locks);
    console.keys = LinuxConsoleKeys{};
    console.keys.capsLock = locks.capsLock;
    console.keys.numLock = locks.numLock;
}

void ResumeLinuxConsoleKeys(LinuxConsole& console) {
    if (!console.rawKeyboard) return;
    ResumeLinuxConsoleKeyboard();
    console.keys.held = 0;  // let go while stopped
}

void GiveBackLinuxConsoleKeys(LinuxConsole& console) {
    GiveBackLinuxConsoleKeyboard();
    console.rawKeyboard = false;
}

void FeedLinuxConsole(LinuxConsole& console, int fd, const char* bytes, size_t count,
                      LinuxConsoleKeyOutput& out) {
    FeedLinuxConsoleKeys(console.keys, bytes, count, out);
    if (out.switchTo != 0) SwitchLinuxConsole(fd, out.switchTo);
}
