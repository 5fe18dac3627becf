// The viewer's background actions: key bars by shift state, the Alt help
// popup, the status on row 0, the blanker and the click mapping.
#include "input/background.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "input/waitevent.h"
#include "pc/keys/keys.h"
#include "pc/text/codepage.h"
#include "screen/scrollbar.h"
#include "tests/support/state.h"

namespace {

// Ten slots of eight cells, 80 in all: a space, the key's digit (0 for F10) and a label of six.
// The tests compare whole rows, so the trailing spaces count.
const std::string kMainBar =
    " 1Help   2Info   3Public 4Export 5Class  6       7Search 8       9Report 0Quit  ";
const std::string kShiftBar =
    " 1       2       3       4       5       6       7NxtSrc 8       9       0      ";
const std::string kAltBar =
    " 1       2Detail 3Extern 4       5       6       7       8       9       0      ";

// A screen where every cell differs from its neighbours, to see exact restores.
std::vector<uint8_t> FillPattern() {
    // Characters run through 90 values and attributes through 251, so a pair comes back after
    // 22590 cells, far more than the 2000 of a screen. The characters go from '!' to 'z', never a
    // space, so a blanked cell cannot pass for a restored one.
    uint8_t* mem = VideoMemory(kColourTextSegment);
    for (int i = 0; i < kVideoBytes; i += 2) {
        mem[i] = static_cast<uint8_t>('!' + (i / 2) % 90);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    return std::vector<uint8_t>(mem, mem + kVideoBytes);
}

std::vector<uint8_t> Screen() {
    const uint8_t* mem = VideoMemory(kColourTextSegment);
    return std::vector<uint8_t>(mem, mem + kVideoBytes);
}

// Bytes of rows first to last, inclusive.
std::vector<uint8_t> Rows(const std::vector<uint8_t>& screen, int first, int last) {
    return std::vector<uint8_t>(screen.begin() + first * kRowBytes,
                                screen.begin() + (last + 1) * kRowBytes);
}

std::string Cells(int col, int row, size_t count) {
    return ScreenRow(row).substr(col, count);
}

// The states are the BIOS shift flags: 1 and 2 for the Shift keys, 4 for Ctrl, 8 for Alt. The bar
// and the popup are decided apart: Shift wins the bar even with Alt down, while the popup follows
// Alt alone, so 0x09 gives the Shift bar with the popup over the screen.
TEST(ShiftChanged, PicksTheBarAndThePopupByTheKeysHeld) {
    struct Case {
        uint16_t state;
        const std::string& bar;
        uint8_t popup;
    } cases[] = {
        {0x00, kMainBar, 0},  {0x04, kMainBar, 0},  {0x01, kShiftBar, 0},
        {0x02, kShiftBar, 0}, {0x07, kShiftBar, 0}, {0x08, kAltBar, 1},
        {0x0C, kAltBar, 1},   {0x09, kShiftBar, 1}, {0x0A, kShiftBar, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        FreshMachine();
        ShiftChanged(c.state);
        EXPECT_EQ(ScreenRow(24), c.bar);
        EXPECT_EQ(altHelpShown, c.popup);
        EXPECT_EQ(CharAt(20, 4), c.popup ? 0xDA : 0);
    }
}

TEST(ShiftChanged, BarIsColouredBySlot) {
    FreshMachine();
    ShowMainKeys();
    for (int col = 0; col < 80; ++col) {
        SCOPED_TRACE(col);
        // The first two cells of a slot, the space and the digit, have one colour and the six of
        // the label another: columns 8 and 9 are 0x70, 10 to 15 are 0x30.
        EXPECT_EQ(AttrAt(col, 24), col % 8 < 2 ? 0x70 : 0x30);
    }
}

TEST(AltHelp, ComesAndGoesWithTheScreenUnderItRestored) {
    FreshMachine();
    const std::vector<uint8_t> before = FillPattern();

    ShiftChanged(0x08);
    // In code page 866 a Cyrillic letter is one byte, so strlen of the converted text is also its
    // width in cells; the UTF-8 literal would be longer.
    constexpr Cp866 kTitle(u8" Подсказка по Alt-клавишам ");
    EXPECT_EQ(Cells(22, 4, std::strlen(kTitle)), std::string(kTitle));
    EXPECT_EQ(AttrAt(22, 4), 0x30);
    EXPECT_EQ(Cells(22, 5, 18), "Alt+F2 Detail info");
    EXPECT_EQ(Cells(22, 6, 27), "Alt+F3 extern info (use /e)");
    constexpr Cp866 kQuit(u8"Alt+X закончить работу");
    EXPECT_EQ(Cells(22, 7, std::strlen(kQuit)), std::string(kQuit));
    EXPECT_EQ(CharAt(20, 4), 0xDA);  // frame columns 20 to 55, rows 4 to 13
    EXPECT_EQ(CharAt(55, 13), 0xD9);
    // The first cell to the right of the frame still holds the pattern. A row is 160 bytes and a
    // cell 2, so the cell is at 13 * 160 + 56 * 2 = 2192.
    EXPECT_EQ(CharAt(56, 13), before[13 * 160 + 56 * 2]);
    EXPECT_EQ(Rows(Screen(), 0, 3), Rows(before, 0, 3));

    // Shift added, then dropped, with Alt still down: the popup stays, the
    // saved screen is not overwritten by the popup itself.
    ShiftChanged(0x0A);
    EXPECT_EQ(ScreenRow(24), kShiftBar);
    EXPECT_EQ(altHelpShown, 1);
    EXPECT_EQ(CharAt(20, 4), 0xDA);
    ShiftChanged(0x08);

    ShiftChanged(0x00);
    EXPECT_EQ(altHelpShown, 0);
    EXPECT_EQ(ScreenRow(24), kMainBar);
    // Row 24 is left out: ShiftChanged has written a key bar there, so it no longer holds the
    // pattern.
    EXPECT_EQ(Rows(Screen(), 0, 23), Rows(before, 0, 23));

    HideAltHelp();  // a second hide changes nothing
    EXPECT_EQ(Rows(Screen(), 0, 23), Rows(before, 0, 23));
}

TEST(AltHelp, ShownAndHiddenThroughTheWaitLoop) {
    ScriptedMachine& m = FreshMachine();
    const std::vector<uint8_t> before = FillPattern();
    m.shiftFlags = 0x08;
    shiftState = 0x08;
    // A value that differs from the state held at the start, so the Alt key already down still
    // counts as a change.
    prevShiftState = 0xFFFF;
    bool popupSeen = false;
    // Looks at the screen while WaitEvent is still running, since the popup is gone again by the
    // time it returns.
    m.At(10, [&](ScriptedMachine&) { popupSeen = CharAt(20, 4) == 0xDA && altHelpShown == 1; });
    m.At(20, [](ScriptedMachine& s) { s.shiftFlags = 0; });
    m.At(30, [](ScriptedMachine& s) { s.keys.push_back(kKeyEsc); });
    EXPECT_EQ(WaitEvent(BlankScreen, ShiftChanged, ShowStatus, ClickToKey), kKeyEsc);
    EXPECT_TRUE(popupSeen);
    // Row 0 is left out because ShowStatus writes there during the wait, and row 24 because of the
    // bar.
    EXPECT_EQ(Rows(Screen(), 1, 23), Rows(before, 1, 23));
    EXPECT_EQ(ScreenRow(24), kMainBar);
}

// The text is three cells of size, " Kb ", then the hour in two cells padded with a space, and
// minutes and seconds padded with zeros: 15 in all. Sizes round down, so 1023 bytes show as 0, and
// stop at 999. The fourth field of the time is not shown.
TEST(ShowStatus, WritesFifteenCellsAtTheEndOfRowZero) {
    struct Case {
        uint32_t heapFree;
        DosTime time;
        std::string text;
    } cases[] = {
        {640u * 1024u, {9, 5, 7, 99}, "640 Kb  9:05:07"},
        {640u * 1024u + 1023u, {23, 59, 59, 0}, "640 Kb 23:59:59"},
        {5u * 1024u, {0, 0, 0, 0}, "  5 Kb  0:00:00"},
        {1023u, {12, 30, 1, 0}, "  0 Kb 12:30:01"},
        {999u * 1024u, {1, 2, 3, 0}, "999 Kb  1:02:03"},
        // Today's heaps: the figure is capped so the text keeps its cells.
        {1000u * 1024u, {1, 2, 3, 0}, "999 Kb  1:02:03"},
        {0xFFFFFFFFu, {1, 2, 3, 0}, "999 Kb  1:02:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMachine& m = FreshMachine();
        ClearVideo('#', 0x1F);
        m.heapFree = c.heapFree;
        m.time = c.time;
        ShowStatus();
        EXPECT_EQ(Cells(65, 0, 15), c.text);
        for (int col = 65; col < 80; ++col) EXPECT_EQ(AttrAt(col, 0), 0x70);
        // The cells on both sides of the text must be untouched. Column 0 of row 1 comes right
        // after column 79 of row 0 in video memory, so writing one cell too many would show there.
        EXPECT_EQ(CharAt(64, 0), '#');
        EXPECT_EQ(CharAt(0, 1), '#');
        EXPECT_EQ(AttrAt(0, 1), 0x1F);
    }
}

// A screen with a pattern and a mouse resting inside cell (10, 5).
std::vector<uint8_t> SetUpBlank(ScriptedMachine& m) {
    m.InstallMouse(2);
    MouseInit();
    MouseShow();
    m.SetMouse(10, 5, 0);
    // A cell is 8 units wide, so x becomes 83, inside the 80 to 87 of column 10. The pointer can
    // then move a little without leaving its cell.
    m.mouseX += 3;
    m.ticks = 100;
    return FillPattern();
}

TEST(BlankScreen, BlanksWithThePointerHiddenAndRestoresExactly) {
    ScriptedMachine& m = FreshMachine();
    const std::vector<uint8_t> before = SetUpBlank(m);
    bool blank = true;
    // Starts at a value no hide count has, so a callback that never ran fails the test; blank,
    // which starts true, would not show it.
    int hideCount = -1;
    m.At(150, [&](ScriptedMachine& s) {
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col)
                blank = blank && CharAt(col, row) == ' ' && AttrAt(col, row) == 0x07;
        hideCount = s.pointer.Hidden();
    });
    m.At(200, [](ScriptedMachine& s) { s.keys.push_back(0x1E61); });
    BlankScreen();
    EXPECT_TRUE(blank);
    EXPECT_EQ(hideCount, 1);
    EXPECT_EQ(m.pointer.Hidden(), 0);
    EXPECT_EQ(Screen(), before);
    EXPECT_TRUE(m.keys.empty());  // the key that woke the screen is gone
}

// Each case does one thing at tick 150, and a key at tick 300 ends those that should sleep on.
// From x 83 a move to 87 stays in the cell while 88 leaves it; y 48 is the row below 40 to 47. The
// two ticks allowed after the expected end leave room for polling.
TEST(BlankScreen, EndsByKeyButtonOrAMoveToAnotherCell) {
    struct Case {
        const char* what;
        void (*at150)(ScriptedMachine&);
        bool endsAt150;
    } cases[] = {
        {"key", [](ScriptedMachine& s) { s.keys.push_back(kKeyEnter); }, true},
        {"right button", [](ScriptedMachine& s) { s.buttons = 2; }, true},
        {"left button", [](ScriptedMachine& s) { s.buttons = 1; }, true},
        {"a wheel driver's count in BH", [](ScriptedMachine& s) { s.buttons = 0xFF00; }, true},
        {"move to the next cell", [](ScriptedMachine& s) { s.mouseX = 88; }, true},
        {"move to the row below", [](ScriptedMachine& s) { s.mouseY = 48; }, true},
        {"move within the cell", [](ScriptedMachine& s) { s.mouseX = 87; }, false},
        {"shift keys alone", [](ScriptedMachine& s) { s.shiftFlags = 0x0F; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMachine& m = FreshMachine();
        const std::vector<uint8_t> before = SetUpBlank(m);
        m.At(150, c.at150);
        m.At(300, [](ScriptedMachine& s) { s.keys.push_back(kKeySpace); });
        BlankScreen();
        const uint32_t end = c.endsAt150 ? 150 : 300;
        EXPECT_GE(m.ticks, end);
        EXPECT_LE(m.ticks, end + 2);
        EXPECT_TRUE(m.keys.empty());
        EXPECT_EQ(Screen(), before);
    }
}

// The wait must have blanked the screen by tick 1100. The key at 1200 wakes it and is swallowed,
// so the wait goes on and returns the different key pressed at 1300.
TEST(BlankScreen, InsideTheWaitLoopTheWakingKeyNeverReachesTheViewer) {
    ScriptedMachine& m = FreshMachine();
    shiftState = 0;
    prevShiftState = 0xFFFF;
    ClearVideo('x', 0x70);
    bool blanked = false;
    m.At(1100, [&](ScriptedMachine&) { blanked = CharAt(40, 12) == ' '; });
    m.At(1200, [](ScriptedMachine& s) { s.keys.push_back(0x1E61); });
    m.At(1300, [](ScriptedMachine& s) { s.keys.push_back(0x3062); });
    EXPECT_EQ(WaitEvent(BlankScreen, ShiftChanged, ShowStatus, ClickToKey), 0x3062);
    EXPECT_TRUE(blanked);
    EXPECT_EQ(CharAt(40, 12), 'x');
    EXPECT_EQ(ScreenRow(24), kMainBar);
}

// The slot is the column divided by 8, and each slot adds 0x100 to the code for F1: column 50 is
// slot 6, so F7. Here Alt wins over Shift, the other way round from the bar that ShiftChanged
// draws, and Ctrl alone gives the Shift codes though the main bar is shown.
TEST(ClickToKey, FunctionKeyBarGivesPlainShiftAndAltCodes) {
    FreshMachine();
    struct Form {
        uint16_t state;
        KeyCode base;
    } forms[] = {
        {0x00, kKeyF1},      {0x01, kKeyShiftF1}, {0x02, kKeyShiftF1}, {0x03, kKeyShiftF1},
        {0x04, kKeyShiftF1}, {0x05, kKeyShiftF1}, {0x08, kKeyAltF1},   {0x0C, kKeyAltF1},
        {0x09, kKeyAltF1},   {0x0F, kKeyAltF1},
    };
    for (const Form& f : forms)
        for (uint16_t slot = 0; slot < 10; ++slot)
            for (uint16_t col : {uint16_t(slot * 8), uint16_t(slot * 8 + 7)}) {
                SCOPED_TRACE(testing::Message() << "state " << f.state << " col " << col);
                EXPECT_EQ(ClickToKey(col, 24, f.state), f.base + slot * 0x100);
            }
    EXPECT_EQ(ClickToKey(0, 24, 0), kKeyF1);
    EXPECT_EQ(ClickToKey(79, 24, 0), kKeyF10);
    EXPECT_EQ(ClickToKey(79, 24, 1), kKeyShiftF10);
    EXPECT_EQ(ClickToKey(79, 24, 8), kKeyAltF10);
    EXPECT_EQ(ClickToKey(50, 24, 4), kKeyShiftF7);  // Ctrl alone: Shift+F7
}

// Above the thumb gives Up and below it Down; the thumb itself, the row past the bar's end and
// other columns give 0, no key. The shift state makes no difference here: row 9 with Alt held is
// still a plain Up.
TEST(ClickToKey, ElsewhereTheListScrollBarDecides) {
    FreshMachine();
    listBarInfo = ScrollBarInfo{1, 2, 23, 0, 10};  // column 0, rows 2 to 22, thumb at row 10
    struct Case {
        uint16_t col, row, state;
        KeyCode key;
    } cases[] = {
        {0, 2, 0, kKeyUp},    {0, 9, 0x08, kKeyUp}, {0, 10, 0, 0},  {0, 11, 0, kKeyDown},
        {0, 22, 1, kKeyDown}, {0, 23, 0, 0},        {40, 12, 0, 0}, {70, 0, 0, 0},
        {1, 5, 0, 0},         {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        EXPECT_EQ(ClickToKey(c.col, c.row, c.state), c.key);
    }
}

TEST(ClickToKey, ClickOnTheBarThroughTheWaitLoop) {
    ScriptedMachine& m = FreshMachine();
    m.InstallMouse(2);
    MouseInit();
    MouseShow();
    m.shiftFlags = 0x04;
    shiftState = 0x04;
    prevShiftState = 0xFFFF;
    // Pressed at tick 20 and released at 22, in slot 6 of the bar with Ctrl held, which makes it
    // Shift+F7.
    m.At(20, [](ScriptedMachine& s) { s.SetMouse(50, 24, 1); });
    m.At(22, [](ScriptedMachine& s) { s.buttons = 0; });
    EXPECT_EQ(WaitEvent(BlankScreen, ShiftChanged, ShowStatus, ClickToKey), kKeyShiftF7);
    EXPECT_EQ(ScreenRow(24), kMainBar);  // Ctrl has no bar of its own
}

}  // namespace
