// The wait loop's rules, shown with test actions that record their calls.
#include "input/waitevent.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/mouse.h"
#include "pc/keys/keys.h"
#include "tests/support/state.h"

namespace {

// What the actions below saw during a wait. The entries of shiftStates and hideCountInShift belong
// together by index, as TestShift adds to both.
struct Record {
    std::vector<uint32_t> timeoutTicks;
    std::vector<uint16_t> shiftStates;
    std::vector<int> hideCountInShift;
    int idleCalls = 0;
    struct Click {
        uint16_t col, row, state;
    };
    std::vector<Click> clicks;
    // An input, not a recording: the test sets it to choose what TestClick returns. With 0 the
    // click stands for no key and the wait goes on for a real one.
    KeyCode clickResult = 0;
};
Record rec;
// The actions get no context argument, so they reach the machine through this pointer and their
// results through rec. It must point at the current machine before a wait starts.
ScriptedMachine* machine = nullptr;

void TestTimeout() {
    rec.timeoutTicks.push_back(machine->ticks);
}
void TestShift(uint16_t state) {
    rec.shiftStates.push_back(state);
    rec.hideCountInShift.push_back(machine->pointer.Hidden());
}
void TestIdle() {
    ++rec.idleCalls;
}
KeyCode TestClick(uint16_t col, uint16_t row, uint16_t state) {
    rec.clicks.push_back({col, row, state});
    return rec.clickResult;
}

KeyCode Wait() {
    return WaitEvent(TestTimeout, TestShift, TestIdle, TestClick);
}

void PushKey(ScriptedMachine& m, KeyCode key) {
    m.keys.push_back(key);
}

class WaitEventTest : public testing::Test {
protected:
    ScriptedMachine& m = FreshMachine();
    void SetUp() override {
        // rec is global and would otherwise carry the calls of an earlier test into this one.
        rec = Record{};
        machine = &m;
        // As the viewer does before every wait.
        shiftState = m.shiftFlags & 0x0F;
        // A masked state lies between 0 and 0x0F, so 0xFFFF differs from it and the first pass
        // that gets as far as the shift check calls the action.
        prevShiftState = 0xFFFF;
    }
    void WithMouse() {
        m.InstallMouse(2);
        MouseInit();
        // The reset leaves the hide count at 1; showing brings it to 0, so a hide made around an
        // action can be seen as 1.
        MouseShow();
    }
    void KeyAt(uint32_t tick, KeyCode key) {
        m.At(tick, [key](ScriptedMachine& s) { PushKey(s, key); });
    }
};

TEST_F(WaitEventTest, WaitingKeyReturnsBeforeAnyAction) {
    for (KeyCode key : {kKeyEnter, kKeyCtrlBreak}) {
        SCOPED_TRACE(key);
        rec = Record{};
        prevShiftState = 0xFFFF;
        // A value that differs from both keys, so the check below proves that the wait stored the
        // key it returned.
        lastKey = 0x1234;
        m.keys = {key, kKeyF1};
        EXPECT_EQ(Wait(), key);
        EXPECT_EQ(lastKey, key);
        EXPECT_TRUE(rec.shiftStates.empty());
        EXPECT_EQ(rec.idleCalls, 0);
        EXPECT_TRUE(rec.timeoutTicks.empty());
        EXPECT_TRUE(rec.clicks.empty());
        // Just the first key is taken; F1 stays in the queue for the next wait.
        EXPECT_EQ(m.keys.size(), 1u);
    }
}

TEST_F(WaitEventTest, IdleRunsEveryPassUntilAKeyArrives) {
    // Without a mouse a pass costs one tick, its keyboard poll. The poll at tick 10 finds the key
    // and returns before that pass gets to the idle action, which leaves nine calls.
    KeyAt(10, kKeyUp);
    EXPECT_EQ(Wait(), kKeyUp);
    EXPECT_EQ(rec.idleCalls, 9);                           // passes at ticks 1 to 9
    EXPECT_EQ(rec.shiftStates, std::vector<uint16_t>{0});  // 0xFFFF reports any state
    EXPECT_TRUE(rec.timeoutTicks.empty());
}

TEST_F(WaitEventTest, ShiftPressAndReleaseCallTheShiftActionTwice) {
    WithMouse();
    // Equal to the current state, so the starting state is not reported and only the two changes
    // are.
    prevShiftState = 0;
    m.At(5, [](ScriptedMachine& s) { s.shiftFlags = 0x02; });
    m.At(9, [](ScriptedMachine& s) { s.shiftFlags = 0x00; });
    KeyAt(20, 0x1E61);
    EXPECT_EQ(Wait(), 0x1E61);
    EXPECT_EQ(rec.shiftStates, (std::vector<uint16_t>{0x02, 0x00}));
    // The pointer is hidden around the action and shown again afterwards.
    EXPECT_EQ(rec.hideCountInShift, (std::vector<int>{1, 1}));
    EXPECT_EQ(m.pointer.Hidden(), 0);
    EXPECT_EQ(prevShiftState, 0);
}

TEST_F(WaitEventTest, LockAndInsertKeysNeverCountAsAShiftChange) {
    prevShiftState = 0;
    uint32_t tick = 3;
    // These values have bits in the high half only, so masking with 0x0F leaves 0, the same as the
    // previous state. They come at ticks 3 to 18 in steps of three; the key follows at 24.
    for (uint8_t lock : {0x10, 0x20, 0x40, 0x80, 0xF0, 0x00}) {
        m.At(tick, [lock](ScriptedMachine& s) { s.shiftFlags = lock; });
        tick += 3;
    }
    KeyAt(tick + 3, 0x1E61);
    EXPECT_EQ(Wait(), 0x1E61);
    EXPECT_TRUE(rec.shiftStates.empty());
}

TEST_F(WaitEventTest, ShiftStateKeepsTheShiftBitsBesideTheLocks) {
    m.shiftFlags = 0x4A;  // Caps Lock with Alt and left Shift
    KeyAt(3, 0x1E61);
    Wait();
    EXPECT_EQ(shiftState, 0x0A);
    EXPECT_EQ(rec.shiftStates, std::vector<uint16_t>{0x0A});
}

TEST_F(WaitEventTest, BlankerRunsOnceTheTickCountPasses1080TicksWithoutInput) {
    // The test is strictly greater: a deadline of 1080 fires at 1081. Armed again there, it stands
    // at 2161 and fires at 2162; the next, at 3242, lies beyond the key at 3000.
    KeyAt(3000, 0x1E61);
    EXPECT_EQ(Wait(), 0x1E61);
    // Armed at 0 for 1080; then re-armed at each timeout.
    EXPECT_EQ(rec.timeoutTicks, (std::vector<uint32_t>{1081, 2162}));
}

TEST_F(WaitEventTest, BlankDelayProductIsSixteenBits) {
    // The factor is 18, and 72000 less 65536 leaves 6464. Were the product kept whole, the
    // deadline would lie far beyond the key at 7000 and no timeout would be recorded.
    blankDelay = 4000;  // 72000 in 16 bits is 6464
    KeyAt(7000, 0x1E61);
    Wait();
    EXPECT_EQ(rec.timeoutTicks, std::vector<uint32_t>{6465});
}

TEST_F(WaitEventTest, HeldShiftKeyRearmsTheBlankerMouseMovesDoNot) {
    WithMouse();  // two ticks a pass: keyboard and mouse polls
    m.shiftFlags = 0x04;
    m.At(2000, [](ScriptedMachine& s) { s.shiftFlags = 0; });
    // Moves go on until tick 3400. If they armed the deadline again, it would keep moving ahead
    // and nothing would fire before the key at 3500. As it is, 2000 + 1080 gives 3080, and the
    // first even tick past that is 3082.
    for (uint32_t t = 2100; t < 3500; t += 100)
        m.At(t, [t](ScriptedMachine& s) { s.SetMouse(static_cast<uint16_t>(t / 100), 5, 0); });
    KeyAt(3500, 0x1E61);
    EXPECT_EQ(Wait(), 0x1E61);
    // The last pass with Ctrl held armed the deadline at tick 2000; the
    // deadline is tested after each mouse poll, on even ticks.
    EXPECT_EQ(rec.timeoutTicks, std::vector<uint32_t>{3082});
}

TEST_F(WaitEventTest, DeadlineArmedBeforeMidnightHoldsOffTheBlanker) {
    constexpr uint32_t kTicksPerDay = 0x1800B0;
    // The deadline becomes the day's length plus 880, a value the count does not come near after
    // it restarts at 0, so 5000 ticks pass without a timeout.
    m.ticks = kTicksPerDay - 200;
    m.At(kTicksPerDay, [](ScriptedMachine& s) {
        s.ticks = 0;  // the BIOS count starts again at midnight
        // Scheduled from inside the midnight action because 5000 is a tick of the new day; the
        // count at the start of the test is already far past it.
        s.At(5000, [](ScriptedMachine& t) { t.keys.push_back(0x1E61); });
    });
    EXPECT_EQ(Wait(), 0x1E61);
    EXPECT_TRUE(rec.timeoutTicks.empty());
}

TEST_F(WaitEventTest, AfterMidnightAHeldShiftKeyArmsANewDeadline) {
    constexpr uint32_t kTicksPerDay = 0x1800B0;
    m.ticks = kTicksPerDay - 200;
    m.At(kTicksPerDay, [](ScriptedMachine& s) {
        s.ticks = 0;
        // Shift seen down at tick 100 replaces the unreachable deadline with 1180, which fires at
        // 1181 and then every 1081 ticks. The release at 101 does not arm it again, or the first
        // timeout would come at 1182.
        s.At(100, [](ScriptedMachine& t) { t.shiftFlags = 0x01; });
        s.At(101, [](ScriptedMachine& t) { t.shiftFlags = 0; });
        s.At(5000, [](ScriptedMachine& t) { t.keys.push_back(0x1E61); });
    });
    EXPECT_EQ(Wait(), 0x1E61);
    EXPECT_EQ(rec.timeoutTicks, (std::vector<uint32_t>{1181, 2262, 3343, 4424}));
}

TEST_F(WaitEventTest, OnlyTheLeftButtonAloneIsAClick) {
    // A wheel driver's count in BH (0x0100, 0xFF01) is no click either.
    struct Case {
        uint16_t buttons;
        bool click;
    } cases[] = {{1, true},  {2, false},      {3, false},     {4, false},
                 {5, false}, {0x0100, false}, {0xFF01, false}};
    // The button word is compared whole: 0xFF01 has the left button's bit set and is still no
    // click. SetUp runs once for the test, not for each row, so the loop renews the machine, the
    // record and the previous shift state itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        ScriptedMachine& fresh = FreshMachine();
        machine = &fresh;
        rec = Record{};
        rec.clickResult = kKeyF2;
        prevShiftState = 0xFFFF;
        fresh.InstallMouse(3);
        MouseInit();
        MouseShow();
        fresh.At(6, [&c](ScriptedMachine& s) { s.SetMouse(17, 24, c.buttons); });
        // Ends the wait in the rows without a click. In the click row the button is never
        // released, and the wait still returns F2 because the release wait is bounded.
        fresh.At(40, [](ScriptedMachine& s) { s.keys.push_back(0x1E61); });
        const KeyCode got = WaitEvent(TestTimeout, TestShift, TestIdle, TestClick);
        EXPECT_EQ(got, c.click ? kKeyF2 : 0x1E61);
        ASSERT_EQ(rec.clicks.size(), c.click ? 1u : 0u);
        if (c.click) {
            EXPECT_EQ(rec.clicks[0].col, 17);
            EXPECT_EQ(rec.clicks[0].row, 24);
            EXPECT_EQ(rec.clicks[0].state, 0);
        }
    }
}

TEST_F(WaitEventTest, ClickCarriesThePositionAtThePressAndTheShiftState) {
    WithMouse();
    m.shiftFlags = 0x08;
    rec.clickResult = kKeyAltF2;
    m.At(6, [](ScriptedMachine& s) { s.SetMouse(12, 24, 1); });
    // The poll after the press already reads 70,3 with the button up. The action must get the cell
    // read at the press, 12,24.
    m.At(7, [](ScriptedMachine& s) { s.SetMouse(70, 3, 0); });  // moved while releasing
    EXPECT_EQ(Wait(), kKeyAltF2);
    ASSERT_EQ(rec.clicks.size(), 1u);
    EXPECT_EQ(rec.clicks[0].col, 12);
    EXPECT_EQ(rec.clicks[0].row, 24);
    EXPECT_EQ(rec.clicks[0].state, 0x08);
}

TEST_F(WaitEventTest, ClickMappedToZeroMakesTheNextKeyTheResult) {
    WithMouse();
    rec.clickResult = 0;
    m.At(6, [](ScriptedMachine& s) { s.SetMouse(40, 10, 1); });
    m.At(8, [](ScriptedMachine& s) { s.SetMouse(40, 10, 0); });
    KeyAt(5000, kKeyDown);  // later than the blanker delay
    EXPECT_EQ(Wait(), kKeyDown);
    EXPECT_EQ(lastKey, kKeyDown);
    ASSERT_EQ(rec.clicks.size(), 1u);
    // While it waited for the key nothing else ran.
    EXPECT_EQ(rec.idleCalls, 3);
    EXPECT_TRUE(rec.timeoutTicks.empty());
}

TEST_F(WaitEventTest, HeldLeftButtonRepeatsAboutEveryThreeTicks) {
    WithMouse();
    rec.clickResult = kKeyF1;
    m.SetMouse(3, 24, 1);
    std::vector<uint32_t> returns;
    for (int i = 0; i < 6; ++i) {
        // Set before each wait, as the fixture does, since the previous wait has changed it.
        prevShiftState = 0xFFFF;
        EXPECT_EQ(Wait(), kKeyF1);
        returns.push_back(m.ticks);
    }
    EXPECT_EQ(rec.clicks.size(), 6u);
    // Three ticks of the release wait, plus the scripted machine's tick for each
    // of the pass's keyboard and mouse polls.
    for (size_t i = 1; i < returns.size(); ++i) EXPECT_EQ(returns[i] - returns[i - 1], 5u);
}

}  // namespace
