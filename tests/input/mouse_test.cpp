// The mouse driver interface on the scripted machine: driver detection, the
// pointer's hide count, the cell position and the bounded release wait.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/state.h"

namespace {

// Counts how often one driver function was called, from the function numbers the scripted machine
// records. The tests ask for 1 (show), 2 (hide) and 3 (state poll). The cast makes the count an
// int, like the literals it is compared with.
int CallsOf(const ScriptedMachine& m, uint16_t function) {
    return static_cast<int>(std::count(m.mouseCalls.begin(), m.mouseCalls.end(), function));
}

TEST(MouseInit, EmptyVectorIssuesNoInterrupt) {
    ScriptedMachine& m = FreshMachine();
    // A vector of 0:0 means there is no handler to call, so the result must be 0 without even a
    // reset. The empty call list proves that.
    m.vector = FarPointer{0, 0};
    EXPECT_EQ(MouseInit(), 0);
    EXPECT_EQ(mousePresent, 0);
    EXPECT_TRUE(m.mouseCalls.empty());
}

TEST(MouseInit, AcceptsOnlyTwoOrThreeButtons) {
    struct Case {
        FarPointer vector;
        uint16_t ax, bx;
        uint16_t result;
    } cases[] = {
        {{0x1234, 0xC800}, 0xFFFF, 2, 2},      {{0x1234, 0xC800}, 0xFFFF, 3, 3},
        {{0x1234, 0xC800}, 0xFFFF, 0xFFFF, 0}, {{0x1234, 0xC800}, 0xFFFF, 0, 0},
        {{0x1234, 0xC800}, 0xFFFF, 1, 0},      {{0x1234, 0xC800}, 0xFFFF, 4, 0},
        {{0x1234, 0xC800}, 0x0000, 2, 0},      {{0x0000, 0xC800}, 0xFFFF, 2, 2},
        {{0x1234, 0x0000}, 0xFFFF, 3, 3},
    };
    // The rows vary one input at a time. With AX 0xFFFF, only BX 2 or 3 is accepted and comes back
    // as the result; with AX 0, even BX 2 gives 0. A vector with just one half zero still counts
    // as present: 0:0xC800 gives 2 and 0x1234:0 gives 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AX " << c.ax << " BX " << c.bx << " vector "
                                        << c.vector.segment << ":" << c.vector.offset);
        ScriptedMachine& m = FreshMachine();
        m.vector = c.vector;
        m.resetAx = c.ax;
        m.resetBx = c.bx;
        EXPECT_EQ(MouseInit(), c.result);
        EXPECT_EQ(mousePresent, c.result != 0 ? 1 : 0);
        // Detection is a single call of function 0, whether the answer is accepted or not. The
        // size is asserted first because the next line indexes the list.
        ASSERT_EQ(m.mouseCalls.size(), 1u);
        EXPECT_EQ(m.mouseCalls[0], 0);
    }
}

TEST(MouseShowHide, FollowTheDriversHideCountOnlyWithAMouse) {
    ScriptedMachine& m = FreshMachine();
    // No mouse is installed yet, so show, hide and the state query must leave the driver alone.
    MouseShow();
    MouseHide();
    EXPECT_EQ(MouseState(), 0);
    EXPECT_TRUE(m.mouseCalls.empty());

    m.InstallMouse(2);
    MouseInit();
    EXPECT_EQ(m.pointer.Hidden(), 1);  // hidden after the reset
    MouseShow();
    EXPECT_EQ(m.pointer.Hidden(), 0);
    // Hides add up: from 0, two calls give 2, and it would take two shows to make the pointer
    // visible again.
    MouseHide();
    MouseHide();
    EXPECT_EQ(m.pointer.Hidden(), 2);
    EXPECT_EQ(CallsOf(m, 1), 1);
    EXPECT_EQ(CallsOf(m, 2), 2);
}

// The driver reports pixels and a cell is 8 by 8, so column and row are the position divided by 8,
// rounded down: 639 / 8 is 79, 199 / 8 is 24, while x 7 is still column 0 and x 8 is column 1.
TEST(MouseState, GivesCellsAndButtonBits) {
    struct Case {
        uint16_t x, y, buttons;
        uint16_t col, row;
    } cases[] = {
        {639, 199, 0, 79, 24},
        {7, 7, 1, 0, 0},
        {8, 15, 3, 1, 1},
        {320, 96, 4, 40, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        ScriptedMachine& m = FreshMachine();
        m.InstallMouse(3);
        MouseInit();
        m.mouseX = c.x;
        m.mouseY = c.y;
        m.buttons = c.buttons;
        EXPECT_EQ(MouseState(), c.buttons);
        EXPECT_EQ(mouseButtons, c.buttons);
        EXPECT_EQ(mouseCol, c.col);
        EXPECT_EQ(mouseRow, c.row);
    }
}

TEST(MouseState, WithoutAMouseReportsNothingAtCellZero) {
    ScriptedMachine& m = FreshMachine();
    // The machine has a position and a pressed button, but no mouse was installed. The old values
    // put into the globals below must be cleared, not left standing.
    m.SetMouse(30, 10, 1);
    mouseCol = 5;
    mouseRow = 6;
    mouseButtons = 7;
    EXPECT_EQ(MouseState(), 0);
    EXPECT_EQ(mouseCol, 0);
    EXPECT_EQ(mouseRow, 0);
    EXPECT_EQ(mouseButtons, 0);
}

class WaitMouseReleaseTest : public testing::Test {
protected:
    ScriptedMachine& m = FreshMachine();
    void SetUp() override {
        m.InstallMouse(2);
        MouseInit();
    }
};

TEST_F(WaitMouseReleaseTest, ReturnsAtOnceWhenNoButtonIsDown) {
    m.ticks = 100;
    WaitMouseRelease();
    EXPECT_EQ(CallsOf(m, 3), 1);
    EXPECT_EQ(m.ticks, 101u);  // the one poll
}

TEST_F(WaitMouseReleaseTest, ReturnsOnReleaseBeforeTheDeadline) {
    m.ticks = 100;
    m.buttons = 1;
    // The first poll, at tick 101, still finds the button down; the second, at tick 102, finds it
    // released. That is one tick before the limit of 103, so the release ended the wait.
    m.At(102, [](ScriptedMachine& s) { s.buttons = 0; });
    WaitMouseRelease();
    EXPECT_EQ(mouseButtons, 0);
    EXPECT_EQ(m.ticks, 102u);
}

TEST_F(WaitMouseReleaseTest, GivesUpThreeTicksLaterWithTheButtonHeld) {
    struct Case {
        uint32_t start;
    } cases[] = {{1000}, {0x0000FFFEu}, {0x0001FFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << std::hex << c.start);
        m.ticks = c.start;
        m.buttons = 1;
        WaitMouseRelease();
        // The button still reads as down, so it was the deadline that ended the wait.
        EXPECT_EQ(mouseButtons, 1);
        // The carry goes into the high half: from 0xFFFE the wait ends at 0x10001.
        EXPECT_EQ(m.ticks, c.start + 3);
    }
}

}  // namespace
