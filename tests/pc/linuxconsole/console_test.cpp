// The Linux console's shift state (one bit per KG_* modifier) as BIOS shift
// flags: each side of Shift, Ctrl and Alt, AltGr as Alt, the plain Shift of
// an unknown side, right Ctrl in the high bit.
#include "pc/linuxconsole/console.h"

#include <gtest/gtest.h>

#ifdef __linux__
TEST(LinuxConsole, ShiftStateAsBiosFlags) {
    struct Case {
        int state;
        uint8_t bios;
    } cases[] = {
        {0x00, 0x00}, {0x01, 0x02},  {0x11, 0x02}, {0x21, 0x01}, {0x31, 0x03},
        {0x04, 0x04}, {0x40, 0x04},  {0x08, 0x08}, {0x02, 0x08}, {0x0D, 0x0E},
        {0x80, 0x04}, {0x100, 0x00}, {-1, 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(LinuxShiftToBios(c.state), c.bios) << c.state;
}
#endif
