// The Windows console's input records as the BIOS and the mouse driver report
// them: the shift flags held across records, button samples that no poll
// misses and no click outside the screen, the wheel only while the program
// waits with the pointer shown.
#include "pc/keys/winconsoleinput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds hand-made key and mouse records to a WinConsoleInput and checks what a program would get
// from the BIOS and the mouse driver. Key records change the shift flags and queue key codes,
// which TakeKeys drains; mouse records queue button samples, which the polls then use up, or turn
// into arrow keys or a wheel count. The last argument of FeedWinConsoleMouse says whether the
// pointer is shown. State builds up from record to record, so their order matters, and each case
// starts with a fresh input.
constexpr uint32_t kShift = 0x10, kLeftCtrl = 0x08, kRightAlt = 0x01, kLeftAlt = 0x02, kCaps = 0x80,
                   kNum = 0x20;
// One virtual key stands for both sides of a modifier, so the tests tell the sides apart by scan
// code (0x2A and 0x36 for Shift) or by the state bits.
constexpr uint16_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// The state is the one after the event, so the release of the only held modifier can leave it at
// the default 0.
WinConsoleKeyEvent Key(uint16_t vk, uint16_t scan, char16_t unit, bool down, uint32_t state = 0,
                       uint16_t repeat = 1) {
    return WinConsoleKeyEvent{vk, scan, unit, down, state, repeat};
}

// The flags come before the state in the parameters but after it in the record. Both are uint32_t,
// so mixing them up would still compile.
WinConsoleMouseEvent Mouse(int col, int row, uint32_t buttons, uint32_t flags = 0,
                           uint32_t state = 0) {
    return WinConsoleMouseEvent{col, row, buttons, state, flags};
}

// The wheel's signed delta travels in the high word of the button field: 120 becomes 0x00780000
// and -120 becomes 0xFF880000. The low word stays 0, no button held.
uint32_t Wheel(int16_t delta) {
    return static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16;
}

// Empties the queue as well, so a second call gives only the keys queued since.
std::vector<KeyCode> TakeKeys(WinConsoleInput& in) {
    std::vector<KeyCode> keys(in.keys.begin(), in.keys.end());
    in.keys.clear();
    return keys;
}

TEST(WinConsoleInput, ShiftFlagsFollowTheModifierKeys) {
    struct Step {
        WinConsoleKeyEvent event;
        uint8_t flags;  // BIOS shift flags after the record
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"left Shift down and up",
         {{Key(kVkShift, 0x2A, 0, true, kShift), 0x02}, {Key(kVkShift, 0x2A, 0, false), 0x00}}},
        {"right Shift told by its scan code",
         {{Key(kVkShift, 0x36, 0, true, kShift), 0x01}, {Key(kVkShift, 0x36, 0, false), 0x00}}},
        {"both Shifts, the left let go first",
         {{Key(kVkShift, 0x2A, 0, true, kShift), 0x02},
          {Key(kVkShift, 0x36, 0, true, kShift), 0x03},
          {Key(kVkShift, 0x2A, 0, false, kShift), 0x01}}},
        {"Alt+F2: Alt down, F2 down and up, Alt up",
         {{Key(kVkMenu, 0x38, 0, true, kLeftAlt), 0x08},
          {Key(0x71, 0x3C, 0, true, kLeftAlt), 0x08},
          {Key(0x71, 0x3C, 0, false, kLeftAlt), 0x08},
          {Key(kVkMenu, 0x38, 0, false), 0x00}}},
        {"right Alt alone is Alt",
         {{Key(kVkMenu, 0x38, 0, true, kRightAlt | 0x100), 0x08},
          {Key(0x58, 0x2D, 'x', true, kRightAlt | 0x100), 0x08},
          {Key(kVkMenu, 0x38, 0, false, 0x100), 0x00}}},
        {"Ctrl and right Alt together",
         {{Key(kVkControl, 0x1D, 0, true, kLeftCtrl), 0x04},
          {Key(kVkMenu, 0x38, 0, true, kLeftCtrl | kRightAlt | 0x100), 0x0C}}},
        {"a Shift whose release was missed goes with the next record's state",
         {{Key(kVkShift, 0x2A, 0, true, kShift), 0x02}, {Key(0x41, 0x1E, 'a', true), 0x00}}},
        {"a Shift held before the program started counts as the left",
         {{Key(0x41, 0x1E, 'A', true, kShift), 0x02}}},
        {"lock states", {{Key(0x41, 0x1E, 'A', true, kCaps | kNum), 0x60}}},
    };
    for (const Case& c : cases) {
        // The steps of a case share this input, since most flags depend on the records before; the
        // lock states add up to 0x60, Caps Lock 0x40 and Num Lock 0x20.
        WinConsoleInput in;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            FeedWinConsoleKey(in, c.steps[i].event);
            EXPECT_EQ(WinConsoleShiftFlags(in), c.steps[i].flags) << c.what << ", record " << i;
        }
    }
}

TEST(WinConsoleInput, FocusLostLetsTheModifiersGo) {
    WinConsoleInput in;
    FeedWinConsoleKey(in, Key(kVkMenu, 0x38, 0, true, kLeftAlt));
    // The release of Alt may go to another window, so the held flag must clear here without a
    // further record.
    WinConsoleFocusLost(in);
    EXPECT_EQ(WinConsoleShiftFlags(in), 0);
}

// Expected codes hold the scan code and the CP866 character: the Cyrillic letter is 0xA0 there,
// which with scan code 0x21 makes 0x21A0. A repeat count of 100 is cut to 16 keys. Each half of a
// surrogate pair comes in its own record, and neither may queue a key.
TEST(WinConsoleInput, KeysFromDownRecordsOnly) {
    struct Case {
        const char* what;
        std::vector<WinConsoleKeyEvent> events;
        std::vector<KeyCode> keys;
    } cases[] = {
        {"F1 down then up", {Key(0x70, 0x3B, 0, true), Key(0x70, 0x3B, 0, false)}, {0x3B00}},
        {"Alt+F2 with Alt's own records",
         {Key(kVkMenu, 0x38, 0, true, kLeftAlt), Key(0x71, 0x3C, 0, true, kLeftAlt),
          Key(0x71, 0x3C, 0, false, kLeftAlt), Key(kVkMenu, 0x38, 0, false)},
         {0x6900}},
        {"Cyrillic letter in CP866", {Key(0x46, 0x21, u'а', true)}, {0x21A0}},
        {"a held key's repeat count, bounded",
         {Key(0x28, 0x50, 0, true, 0, 100)},
         std::vector<KeyCode>(16, 0x5000)},
        {"a character outside the basic plane gives nothing",
         {Key(0, 0, 0xD83D, true), Key(0, 0, 0xDE00, true)},
         {}},
        {"a second half with no first one gives nothing", {Key(0, 0, 0xDE00, true)}, {}},
    };
    for (const Case& c : cases) {
        WinConsoleInput in;
        for (const auto& e : c.events) FeedWinConsoleKey(in, e);
        EXPECT_EQ(TakeKeys(in), c.keys) << c.what;
    }
}

// The blanker's poll sees the press and ends the blank; the wait's poll after
// it must see the press too, or the click would not act.
TEST(WinConsoleInput, APressAndReleaseInOneBatchIsSeenByTwoPolls) {
    WinConsoleInput in;
    FeedWinConsoleMouse(in, Mouse(12, 24, 1), true);
    FeedWinConsoleMouse(in, Mouse(12, 24, 0), true);
    // The release is already queued, yet the press must last for two polls, with its own position,
    // before a poll sees the button up.
    for (int poll = 0; poll < 2; ++poll) {
        const ButtonSample press = PollWinConsoleMouse(in);
        EXPECT_EQ(press.buttons, 1) << poll;
        EXPECT_EQ(press.col, 12) << poll;
        EXPECT_EQ(press.row, 24) << poll;
    }
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 0);
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 0);
}

TEST(WinConsoleInput, TwoClicksInOneBatchAreTwoPresses) {
    WinConsoleInput in;
    for (int click = 0; click < 2; ++click) {
        FeedWinConsoleMouse(in, Mouse(3, 24, 1), true);
        FeedWinConsoleMouse(in, Mouse(3, 24, 0), true);
    }
    std::vector<uint16_t> polls;
    for (int poll = 0; poll < 7; ++poll) polls.push_back(PollWinConsoleMouse(in).buttons);
    // Each press lasts two polls and the release between them one. Without that 0 the two clicks
    // would look like one long press. The last release stays as the current state, hence the
    // second 0 at the end.
    EXPECT_EQ(polls, (std::vector<uint16_t>{1, 1, 0, 1, 1, 0, 0}));
}

TEST(WinConsoleInput, ButtonsOutsideTheScreenAreNoClick) {
    struct Case {
        int col, row;
    } cases[] = {{80, 10}, {10, 25}, {120, 40}, {-1, 0}};
    for (const Case& c : cases) {
        WinConsoleInput in;
        FeedWinConsoleMouse(in, Mouse(c.col, c.row, 1), true);
        EXPECT_EQ(PollWinConsoleMouse(in).buttons, 0) << c.col << "," << c.row;
        EXPECT_FALSE(in.onScreen);
    }
}

TEST(WinConsoleInput, RightAndMiddleButtonsKeepTheirBits) {
    WinConsoleInput in;
    FeedWinConsoleMouse(in, Mouse(0, 0, 0x2), true);
    // Both polls of this press are used up before the next record, so the poll after that one sees
    // the new buttons at once, 4 + 1 = 5.
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 2);
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 2);
    FeedWinConsoleMouse(in, Mouse(0, 0, 0x4 | 0x1), true);
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 5);
}

TEST(WinConsoleInput, AWaitThatDidNotPollForgetsTheClicksAndNotchesOfTheWait) {
    WinConsoleInput in;
    FeedWinConsoleMouse(in, Mouse(72, 24, 1), false);
    FeedWinConsoleMouse(in, Mouse(72, 24, 0), false);
    FeedWinConsoleMouse(in, Mouse(72, 24, Wheel(-120), kMouseWheeled), false);
    ForgetButtonHistory(in);
    // The whole value must be 0: a press left over would show in the low byte, a wheel notch in
    // the high one.
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 0);
}

TEST(WinConsoleInput, AButtonHeldThroughTheWaitStillCounts) {
    WinConsoleInput in;
    FeedWinConsoleMouse(in, Mouse(72, 24, 1), false);
    ForgetButtonHistory(in);
    // No release was fed, so the button is still down: forgetting drops past samples but keeps the
    // current state.
    EXPECT_EQ(PollWinConsoleMouse(in).buttons, 1);
}

// With the pointer shown, a notch of 120 becomes three arrow keys and the polls see nothing.
// Otherwise it is a signed count in the high byte with the sign turned round: down is +1, 0x0100,
// and up is -1, 0xFF00. The first poll takes the count, so the next one reads 0.
TEST(WinConsoleInput, WheelNotches) {
    struct Case {
        const char* what;
        int16_t delta;
        bool pointerShown;
        std::vector<KeyCode> keys;
        std::vector<uint16_t> polls;  // BX of the next polls
    } cases[] = {
        {"up while waiting", 120, true, {0x4800, 0x4800, 0x4800}, {0}},
        {"down while waiting", -120, true, {0x5000, 0x5000, 0x5000}, {0}},
        {"down in a popup or the blank: no keys, a count in BH for one poll",
         -120,
         false,
         {},
         {0x0100, 0}},
        {"up there: a negative count", 120, false, {}, {0xFF00, 0}},
    };
    for (const Case& c : cases) {
        WinConsoleInput in;
        FeedWinConsoleMouse(in, Mouse(5, 5, Wheel(c.delta), kMouseWheeled), c.pointerShown);
        EXPECT_EQ(TakeKeys(in), c.keys) << c.what;
        for (uint16_t buttons : c.polls)
            EXPECT_EQ(PollWinConsoleMouse(in).buttons, buttons) << c.what;
    }
}

TEST(WinConsoleInput, ButtonSamplesAreBounded) {
    WinConsoleInput in;
    // Press and release alternate so that each record changes the buttons, and the column stays
    // within 0 to 79 so that none is refused as off the screen. Twice the limit is fed with no
    // poll between.
    for (size_t i = 0; i < 2 * kMaxButtonSamples; ++i)
        FeedWinConsoleMouse(in, Mouse(static_cast<int>(i % 80), 0, i % 2 == 0 ? 1u : 0u), true);
    EXPECT_EQ(in.samples.size(), kMaxButtonSamples);
}

}  // namespace
