// The scripted machine and the PC services common to both backends: the
// clock and its events, stalls, the mouse driver's answers and hide count,
// the heap, the BIOS scroll, the DOS services and the end of the program.
#include "pc/scripted.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/hostmemory.h"
#include "pc/keys/keys.h"
#include "pc/pc.h"
#include "tests/support/run.h"
#include "tests/support/state.h"

namespace {

// Drives the BIOS, DOS, mouse, heap and video services against a scripted machine and checks what
// they answer and leave behind. FreshMachine() is called before a service is used; then a test
// sets the machine's fields or adds callbacks with At(), calls the services as the program would,
// and reads the machine or the video memory back. Polls move the tick count, and that runs the
// events which push keys or change flags, so the number and order of calls is part of what a test
// expects.
TEST(ScriptedClock, PollsAdvanceTicksAndEventsFireInTickOrder) {
    ScriptedMachine& m = FreshMachine();
    std::vector<std::string> fired;
    m.At(5, [&](ScriptedMachine&) { fired.push_back("five"); });
    m.At(3, [&](ScriptedMachine&) { fired.push_back("three"); });
    // Two events share tick 5 to pin down that equal ticks fire in the order they were added. The
    // one for tick 3 is added after the first of them and must still run before both.
    m.At(5, [&](ScriptedMachine&) { fired.push_back("five again"); });
    // A fresh machine moves one tick a poll, so two polls give tick 2 and the event at 3 is not
    // yet due.
    for (int poll = 0; poll < 2; ++poll) EXPECT_FALSE(BiosKeyReady());
    EXPECT_EQ(BiosTickCount(), 2u);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(BiosKeyReady());
    EXPECT_EQ(fired, std::vector<std::string>{"three"});
    // The next poll goes from tick 3 straight to 13. Events stepped over on the way must still
    // run, so both at tick 5 are expected.
    m.ticksPerPoll = 10;
    EXPECT_FALSE(BiosKeyReady());
    EXPECT_EQ(BiosTickCount(), 13u);
    EXPECT_EQ(fired, (std::vector<std::string>{"three", "five", "five again"}));
}

TEST(ScriptedClock, EventsChangeKeysAndShiftFlags) {
    ScriptedMachine& m = FreshMachine();
    m.At(2, [](ScriptedMachine& s) { s.shiftFlags = 0x08; });
    m.At(4, [](ScriptedMachine& s) { s.keys.push_back(kKeyAltX); });
    EXPECT_EQ(BiosShiftFlags(), 0);
    // The polls at ticks 1, 2 and 3 find no key. The fourth reaches tick 4, where the event pushes
    // the key before the poll answers, so it returns true and is not counted.
    int polls = 0;
    while (!BiosKeyReady()) ++polls;
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(BiosShiftFlags(), 0x08);
    // Function 1 leaves the key in the buffer; function 0 takes it.
    EXPECT_TRUE(BiosKeyReady());
    EXPECT_EQ(BiosReadKey(), kKeyAltX);
    EXPECT_TRUE(m.keys.empty());
}

TEST(ScriptedClock, BlockingReadJumpsToTheNextEventOrStalls) {
    ScriptedMachine& m = FreshMachine();
    // The read must go on past an event that leaves the key buffer empty instead of returning at
    // tick 100.
    m.At(100, [](ScriptedMachine&) {});  // gives no key
    m.At(1000, [](ScriptedMachine& s) { s.keys.push_back(kKeyEsc); });
    EXPECT_EQ(BiosReadKey(), kKeyEsc);
    EXPECT_EQ(BiosTickCount(), 1000u);
    // With no key waiting and no event left the read could never end, so it throws instead of
    // hanging the test.
    EXPECT_THROW(BiosReadKey(), ScriptStalled);
}

TEST(ScriptedClock, EndlessPollingWithoutAKeyStalls) {
    ScriptedMachine& m = FreshMachine();
    m.pollLimit = 50;
    m.keys = {kKeyEnter};
    BiosReadKey();  // a read starts a new count of polls
    int polls = 0;
    EXPECT_THROW(
        while (true) {
            BiosKeyReady();
            // Counted after the call, so the poll that throws is left out: 50 polls return and the
            // 51st throws.
            ++polls;
        },
        ScriptStalled);
    EXPECT_EQ(polls, 50);
}

TEST(ScriptedClock, TestJumpsTheCountToAnyValue) {
    // For the carry from the low into the high half, and for midnight.
    ScriptedMachine& m = FreshMachine();
    // Two polls of one tick each take 0xFFFE to 0x10000, across the border of the low 16 bits.
    m.ticks = 0x0000FFFE;
    BiosKeyReady();
    BiosKeyReady();
    EXPECT_EQ(BiosTickCount(), 0x00010000u);
    m.ticks = 0;
    EXPECT_EQ(BiosTickCount(), 0u);
}

TEST(ScriptedMouse, VectorResetAndPolledState) {
    ScriptedMachine& m = FreshMachine();
    // A vector of 0:0 is what a program sees when no mouse driver is loaded.
    FarPointer none = InterruptVector(0x33);
    EXPECT_EQ(none.offset, 0);
    EXPECT_EQ(none.segment, 0);

    m.InstallMouse(3);
    const FarPointer vector = InterruptVector(0x33);
    EXPECT_NE(vector.offset | vector.segment, 0);
    EXPECT_EQ(InterruptVector(0x16).segment, 0) << "only the mouse vector is set";
    // The four values are ax, bx, cx and dx, with the function number in ax. Reset answers 0xFFFF
    // in ax and the number of buttons in bx.
    MouseRegs reset = MouseDriver({0, 0, 0, 0});
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 3);
    m.resetAx = 0;
    EXPECT_EQ(MouseDriver({0, 0, 0, 0}).ax, 0);

    // The position is set in text cells but the driver answers in units of eight to a cell: column
    // 79 becomes 632 and row 12 becomes 96.
    m.SetMouse(79, 12, 1);
    const uint32_t before = BiosTickCount();
    const MouseRegs state = MouseDriver({3, 0, 0, 0});
    EXPECT_EQ(state.bx, 1);
    EXPECT_EQ(state.cx, 79 * 8);
    EXPECT_EQ(state.dx, 12 * 8);
    EXPECT_EQ(BiosTickCount(), before + 1) << "a mouse poll moves the clock too";
    // The log holds function numbers in call order: the two resets, then the poll. Reading the
    // vector and SetMouse leave no entry.
    EXPECT_EQ(m.mouseCalls, (std::vector<uint16_t>{0, 0, 3}));
}

TEST(ScriptedMouse, PointerVisibleWhenEveryHideIsMatched) {
    ScriptedMachine& m = FreshMachine();
    m.InstallMouse(2);
    // The pointer is shown first so that the reset has something to hide; otherwise a count of 1
    // could be left from the start.
    m.pointer.Count(1);
    ASSERT_TRUE(m.pointer.Shown());
    MouseDriver({0, 0, 0, 0});
    EXPECT_EQ(m.pointer.Hidden(), 1) << "hidden after the reset";
    // The second show finds the count already at 0 and leaves it there, so shows are not saved up:
    // the next hide gives 1 at once. Two hides then need two shows before the pointer is visible.
    struct Step {
        uint16_t function;
        int hideCount;
    } const steps[] = {{1, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 1}, {1, 0}};
    for (const Step& s : steps) {
        MouseDriver({s.function, 0, 0, 0});
        EXPECT_EQ(m.pointer.Hidden(), s.hideCount) << "after function " << s.function;
        EXPECT_EQ(m.pointer.Shown(), s.hideCount == 0);
    }
}

TEST(FarHeap, ZeroBytesFailAndFailAllocAtCountsFromNow) {
    ScriptedMachine& m = FreshMachine();
    EXPECT_EQ(FarMalloc(0), nullptr);
    // The count starts here and fails a single request. The empty one does not use it up, so first
    // is number 1, second is number 2 and fails, and third succeeds again.
    m.failAllocAt = 2;
    EXPECT_EQ(FarMalloc(0), nullptr) << "an empty request is no allocation";
    void* first = FarMalloc(16);
    void* second = FarMalloc(16);
    void* third = FarMalloc(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    FarFree(first);
    FarFree(third);
    m.heapFree = 123456;
    EXPECT_EQ(FarCoreLeft(), 123456u);
}

// Kept blocks: each where it was asked to be aligned, none overlapping the
// one before, writable whole, also past the first chunk and for one larger
// than any chunk; they fail as FarMalloc's do, and FarFreeKept gives them all
// back for a fresh start.
TEST(FarHeap, KeptBlocksAreAlignedApartAndFailAsFarMallocDoes) {
    ScriptedMachine& m = FreshMachine();
    EXPECT_EQ(FarMallocKept(0, 1), nullptr);
    struct Ask {
        uint32_t size, align;
    } const asks[] = {{1, 1}, {65, 1}, {24, 8}, {3, 1}, {8 * 1024, 8}, {7, 4}};
    const Ask larger{3u << 20, 8};  // more than a chunk holds
    // The second round shows that kept blocks can be asked for again after FarFreeKept. The
    // remembered range starts over with it, since the same addresses may come back.
    for (int round = 0; round < 2; ++round) {
        uintptr_t start = 0, end = 0;  // the block before
        // Enough of them to leave the first chunk and go on in a large one.
        for (int i = 0; i < 600; ++i) {
            // The six sizes add up to 8292 bytes, so 600 blocks ask for about 829,000 bytes
            // besides the large one in the middle.
            const Ask& a = i == 300 ? larger : asks[i % std::size(asks)];
            auto* block = static_cast<unsigned char*>(FarMallocKept(a.size, a.align));
            ASSERT_NE(block, nullptr) << "block " << i;
            const auto at = reinterpret_cast<uintptr_t>(block);
            EXPECT_EQ(at % a.align, 0u) << "block " << i;
            // A new chunk may lie below the old one in memory, so a block may stand on either side
            // of the one before. For the first block end is 0 and the check holds by itself.
            EXPECT_TRUE(at >= end || at + a.size <= start) << "block " << i;
            std::memset(block, 0xA5, a.size);
            start = at;
            end = at + a.size;
        }
        FarFreeKept();
    }
    // Kept blocks count down the same field as FarMalloc: the first request passes, the second
    // fails and the third passes.
    m.failAllocAt = 2;
    EXPECT_NE(FarMallocKept(16, 1), nullptr);
    EXPECT_EQ(FarMallocKept(16, 1), nullptr);
    EXPECT_NE(FarMallocKept(16, 1), nullptr);
    FarFreeKept();
}

// A library larger than a large block begins its kept blocks in one, where a
// smaller one begins in the small first chunk; FarFreeKept forgets the size.
TEST(FarHeap, KeptBlocksOfALargeLibraryBeginInALargeBlock) {
    FreshMachine();
    // The limit itself still counts as small: exactly kLargeBlockBytes begins in the small chunk,
    // one byte more in a large block.
    struct Case {
        std::size_t libraryBytes;
        bool large;
    } const cases[] = {{0, false},
                       {100 * 1024, false},
                       {kLargeBlockBytes, false},
                       {kLargeBlockBytes + 1, true},
                       {8 * kLargeBlockBytes, true}};
    for (const Case& c : cases) {
        // Has to come before the first FarMallocKept, which opens the block that the size decides
        // on.
        FarKeptForLibrary(c.libraryBytes);
        ASSERT_NE(FarMallocKept(16, 1), nullptr);
        // After a request of only 16 bytes the room left is nearly the whole block, so half a
        // large block tells the two kinds apart.
        const uintptr_t room = farKeptEnd - farKeptNext;
        EXPECT_EQ(room >= kLargeBlockBytes / 2, c.large) << c.libraryBytes << " bytes";
        FarFreeKept();
        // No size is given this time, so a large block here would mean that the old size outlived
        // FarFreeKept.
        ASSERT_NE(FarMallocKept(16, 1), nullptr);
        EXPECT_LT(farKeptEnd - farKeptNext, kLargeBlockBytes / 2) << "after " << c.libraryBytes;
        FarFreeKept();
    }
}

// Every cell gets a character and attribute of its own.
void PaintCells() {
    uint8_t* mem = VideoMemory(0xB800);
    for (int cell = 0; cell < 2000; ++cell) {
        // The row below starts two letters on: cell 0 is 'A' and cell 80 is 'C', as 80 % 26 is 2.
        // A shift by a row therefore shows in the characters.
        mem[cell * 2] = uint8_t('A' + cell % 26);
        mem[cell * 2 + 1] = uint8_t(cell % 5 + 1);
    }
}

TEST(BiosScroll, OneLineWithInclusiveCorners) {
    // The window of rows 3 to 5, columns 10 to 12.
    for (const uint8_t function : {0x06, 0x07}) {
        SCOPED_TRACE(function == 0x06 ? "up" : "down");
        ScriptedMachine& m = FreshMachine();
        PaintCells();
        // Copied after painting and before the scroll, because the expected cells are worked out
        // from the old contents.
        std::vector<uint8_t> before(VideoMemory(0xB800), VideoMemory(0xB800) + kVideoBytes);
        BiosScroll(function, 1, 0x70, 3, 10, 5, 12);
        const uint8_t* mem = VideoMemory(0xB800);
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                const int at = row * 160 + col * 2;
                const bool inside = row >= 3 && row <= 5 && col >= 10 && col <= 12;
                // Scrolling up brings the blank line in at the bottom row, 5; scrolling down
                // brings it in at the top row, 3.
                const int entering = function == 0x06 ? 5 : 3;
                uint8_t ch = before[at], attr = before[at + 1];
                if (inside && row == entering) {
                    ch = ' ';
                    attr = 0x70;
                } else if (inside) {
                    // A row is 160 bytes. Scrolled up, row 3 shows what row 4 held; scrolled down,
                    // row 4 shows what row 3 held.
                    const int from = at + (function == 0x06 ? 160 : -160);
                    ch = before[from];
                    attr = before[from + 1];
                }
                ASSERT_EQ(mem[at], ch) << col << "," << row;
                ASSERT_EQ(mem[at + 1], attr) << col << "," << row;
            }
        EXPECT_EQ(m.scrollCalls, 1);
    }
}

TEST(BiosScroll, ZeroLinesBlanksTheWindowAndCornersStayOnScreen) {
    FreshMachine();
    PaintCells();
    BiosScroll(0x06, 0, 0x1F, 0, 0, 1, 1);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            EXPECT_EQ(CharAt(col, row), ' ');
            EXPECT_EQ(AttrAt(col, row), 0x1F);
        }
    // Column 2 lies just right of the window and keeps its painted letter.
    EXPECT_EQ(CharAt(2, 0), 'C');
    // Corners past the screen's edge stop at row 24 and column 79.
    BiosScroll(0x06, 1, 0x1F, 24, 78, 200, 200);
    EXPECT_EQ(CharAt(78, 24), ' ');
    EXPECT_EQ(CharAt(79, 24), ' ');
    // The cell left of the window is untouched: 24 * 80 + 77 is 1997, and 1997 % 26 is 21, the
    // letter 'V'.
    EXPECT_EQ(CharAt(77, 24), 'A' + (24 * 80 + 77) % 26);
}

TEST(VideoMemory, FirstAccessTakesTheScreenOnce) {
    ScriptedMachine& m = FreshMachine();
    EXPECT_EQ(m.screenTaken, 0);
    uint8_t* mem = VideoMemory(0xB800);
    EXPECT_EQ(m.screenTaken, 1);
    EXPECT_EQ(VideoMemory(0xB800), mem);
    EXPECT_EQ(m.screenTaken, 1);
}

TEST(VideoMemory, ReadBackHelpers) {
    FreshMachine();
    ClearVideo('.', 0x07);
    uint8_t* mem = VideoMemory(0xB800);
    // Characters and attributes alternate in video memory, so these four bytes fill columns 2 and
    // 3 of row 7.
    std::memcpy(mem + 7 * 160 + 2 * 2, "H\x70i\x30", 4);
    EXPECT_EQ(ScreenRow(7).substr(0, 5), "..Hi.");
    EXPECT_EQ(CharAt(3, 7), 'i');
    EXPECT_EQ(AttrAt(2, 7), 0x70);
    EXPECT_EQ(AttrAt(3, 7), 0x30);
    EXPECT_EQ(AttrAt(4, 7), 0x07);
}

TEST(ProgramExit, EndsTheRunWithItsCode) {
    FreshMachine();
    for (const int code : {0, 1}) {
        try {
            // On the scripted machine the exit is an exception, which lets the test process go on.
            // The failure below is reached only when the call returns.
            ProgramExit(code);
        } catch (const ProgramEnded& end) {
            EXPECT_EQ(end.code, code);
            continue;
        }
        ADD_FAILURE() << "ProgramExit returned";
    }
}

TEST(DosServices, TimeOfDay) {
    ScriptedMachine& m = FreshMachine();
    m.time = DosTime{23, 59, 58, 99};
    const DosTime t = DosGetTime();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.hundredths, 99);
}

}  // namespace
