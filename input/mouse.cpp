#include "input/mouse.h"

#include "pc/pc.h"

uint16_t mousePresent = 0;
uint16_t mouseButtons = 0;
uint16_t mouseCol = 0;
uint16_t mouseRow = 0;

void ResetMouse() {
    mousePresent = 0;
    mouseButtons = 0;
    mouseCol = 0;
    mouseRow = 0;
}

uint16_t MouseInit() {
    // An empty interrupt 33h vector means no driver; calling it would crash.
    const FarPointer vector = InterruptVector(0x33);
    if (vector.offset == 0 && vector.segment == 0) return 0;

    const MouseRegs reset = MouseDriver(MouseRegs{0, 0, 0, 0});
    if (reset.ax != 0xFFFF) return 0;
    // Only 2 or 3 buttons count; 0xFFFF (some two-button drivers) does not.
    if (reset.bx != 2 && reset.bx != 3) return 0;
    mousePresent = 1;
    return reset.bx;
}

void MouseShow() {
    if (mousePresent == 1) MouseDriver(MouseRegs{1, 0, 0, 0});
}

void MouseHide() {
    if (mousePresent == 1) MouseDriver(MouseRegs{2, 0, 0, 0});
}

uint16_t MouseState() {
    mouseButtons = 0;
    mouseCol = 0;
    mouseRow = 0;
    if (mousePresent == 1) {
        const MouseRegs state = MouseDriver(MouseRegs{3, 0, 0, 0});
        // Virtual units: 8 per text cell in the 80 x 25 text mode.
        mouseCol = state.cx / 8;
        mouseRow = state.dx / 8;
        mouseButtons = state.bx;
    }
    return mouseButtons;
}

void WaitMouseRelease() {
    // At most three ticks: a held button then counts as a new click next pass.
    const uint32_t deadline = BiosTickCount() + 3;
    while (MouseState() != 0) {
        if (BiosTickCount() >= deadline) return;
    }
}
