#include "input/waitevent.h"

#include "input/mouse.h"

KeyCode lastKey = 0;
uint16_t shiftState = 0;
uint16_t prevShiftState = 0;
int16_t blankDelay = 60;

void ResetWaitEvent() {
    lastKey = 0;
    shiftState = 0;
    prevShiftState = 0;
    blankDelay = 60;
}

namespace {

// The blanker deadline: the delay in units of 18 ticks, the product kept in
// 16 bits, added to the 32-bit tick count.
uint32_t ArmDeadline() {
    const uint16_t delay = static_cast<uint16_t>(blankDelay * 18);
    return BiosTickCount() + delay;
}

}  // namespace

KeyCode WaitEvent(void (&timeoutAction)(), void (&shiftAction)(uint16_t), void (&idleAction)(),
                  KeyCode (&clickMapper)(uint16_t, uint16_t, uint16_t)) {
    uint32_t deadline = ArmDeadline();
    while (!BiosKeyReady()) {
        shiftState = BiosShiftFlags() & kBiosHeldKeys;
        if (shiftState != prevShiftState) {
            MouseHide();
            shiftAction(shiftState);
            prevShiftState = shiftState;
            MouseShow();
        }
        idleAction();

        // Exactly the left button alone is a click.
        if (MouseState() == 1) {
            const uint16_t col = mouseCol;
            const uint16_t row = mouseRow;
            WaitMouseRelease();
            lastKey = clickMapper(col, row, shiftState);
            if (lastKey != 0) return lastKey;
            break;  // a click that means no key: the next key press is the result
        }

        if (shiftState != 0) deadline = ArmDeadline();
        if (BiosTickCount() > deadline) {
            timeoutAction();
            deadline = ArmDeadline();
        }
    }
    lastKey = BiosReadKey();
    return lastKey;
}
