// The drawing primitives, byte for byte in video memory, with every cell
// outside an operation left as the background had it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "tests/screen/video_fixture.h"
#include "tests/support/state.h"

namespace {

// One expected cell in screen coordinates, both counted from 0. The attribute isn't here because
// each test writes all its cells in a single attribute, handed to With().
struct Cell {
    int col, row;
    uint8_t ch;
};

// The background with the given cells written in `attr`.
Screen With(Screen screen, const std::vector<Cell>& cells, uint8_t attr) {
    // `screen` is taken by value, so the caller's background stays as painted. Cells not in the
    // list keep the background, which is how a stray write shows up in ScreenIs().
    for (const Cell& c : cells) SetCell(screen, c.col, c.row, c.ch, attr);
    return screen;
}

// Shared by the PutText and PutLines tests, so the same kind of table shows how each treats a line
// feed.
struct TextCase {
    const char* name;
    uint8_t col, row;
    std::string text;
    std::vector<Cell> cells;
};

// Columns run on in memory order: from (78, 3) the third character has cell number 3 * 80 + 80 =
// 320, which is (0, 4). A line feed is an ordinary character here, drawn in its own cell.
TEST(PutText, WritesConsecutiveCellsWithoutClipping) {
    const TextCase cases[] = {
        {"empty", 10, 10, "", {}},
        {"plain", 5, 0, "Hi!", {{5, 0, 'H'}, {6, 0, 'i'}, {7, 0, '!'}}},
        {"past column 79", 78, 3, "xyz", {{78, 3, 'x'}, {79, 3, 'y'}, {0, 4, 'z'}}},
        {"line feed takes a cell", 0, 0, "a\nb", {{0, 0, 'a'}, {1, 0, '\n'}, {2, 0, 'b'}}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        // Repainting in each pass removes the cells of the case before, so no case depends on the
        // order of the table.
        const Screen background = PaintBackground();
        PutText(c.col, c.row, AttrPopup, c.text.c_str());
        EXPECT_TRUE(ScreenIs(With(background, c.cells, AttrPopup)));
    }
}

// Unlike in PutText, a line feed takes no cell. In "ab\n\ncd" the two feeds move from row 4 to row
// 6, and row 5 must keep the background, with no blanks written to it.
TEST(PutLines, LineFeedGoesBackToTheStartColumnOneRowDown) {
    const TextCase cases[] = {
        {"two lines", 22, 4, "ab\ncd", {{22, 4, 'a'}, {23, 4, 'b'}, {22, 5, 'c'}, {23, 5, 'd'}}},
        {"empty line between",
         22,
         4,
         "ab\n\ncd",
         {{22, 4, 'a'}, {23, 4, 'b'}, {22, 6, 'c'}, {23, 6, 'd'}}},
        {"final line feed writes nothing", 22, 4, "ab\n", {{22, 4, 'a'}, {23, 4, 'b'}}},
        {"empty", 22, 4, "", {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const Screen background = PaintBackground();
        PutLines(c.col, c.row, AttrPopup, c.text.c_str());
        EXPECT_TRUE(ScreenIs(With(background, c.cells, AttrPopup)));
    }
}

// The count alone sets how many cells are written: a shorter text is filled up with blanks, a
// longer one is cut, and a count of 0 writes nothing even though there is text.
TEST(PutField, WritesExactlyCountCellsPaddedWithBlanks) {
    struct Case {
        const char* name;
        uint16_t count;
        const char* text;
        std::vector<Cell> cells;
    } const cases[] = {
        {"count 0", 0, "abc", {}},
        {"short text padded",
         5,
         "ab",
         {{40, 7, 'a'}, {41, 7, 'b'}, {42, 7, ' '}, {43, 7, ' '}, {44, 7, ' '}}},
        {"long text cut", 3, "abcdef", {{40, 7, 'a'}, {41, 7, 'b'}, {42, 7, 'c'}}},
        {"empty text is all blanks", 2, "", {{40, 7, ' '}, {41, 7, ' '}}},
        {"past column 79", 42, "x",
         [] {
             std::vector<Cell> cells{{40, 7, 'x'}};
             // Turns a running offset into a place with the row carried over. From column 40, i =
             // 39 gives (79, 7), i = 40 gives (0, 8), and the last, i = 41, gives (1, 8).
             for (int i = 1; i < 42; ++i) cells.push_back({(40 + i) % 80, 7 + (40 + i) / 80, ' '});
             return cells;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const Screen background = PaintBackground();
        PutField(40, 7, AttrBar, c.count, c.text);
        EXPECT_TRUE(ScreenIs(With(background, c.cells, AttrBar)));
    }
}

TEST(FillCells, WritesCountCopiesOfTheCharacter) {
    FreshMachine();
    // `expected` is carried through the whole test, so each check also proves that the earlier
    // steps left nothing else behind.
    Screen expected = PaintBackground();
    FillCells(3, 3, AttrNormal, 0, '#');
    EXPECT_TRUE(ScreenIs(expected));
    // Four cells from column 77 fill 77 to 79 of row 3 and go on at (0, 4), so the fill crosses
    // the row end just as PutText does.
    FillCells(77, 3, AttrNormal, 4, '\xB0');
    for (int col : {77, 78, 79}) SetCell(expected, col, 3, 0xB0, AttrNormal);
    SetCell(expected, 0, 4, 0xB0, AttrNormal);
    EXPECT_TRUE(ScreenIs(expected));
}

TEST(PaintAttr, ChangesAttributesOnlyAndCountZeroNothing) {
    FreshMachine();
    Screen expected = PaintBackground();
    PaintAttr(3, 3, AttrNormal, 0);
    EXPECT_TRUE(ScreenIs(expected));
    PaintAttr(78, 3, AttrBar, 3);
    // The + 1 picks the attribute byte of each character and attribute pair. For i = 2 the offset
    // is 480 + 160 + 1 = 641, the attribute of (0, 4), so the count carries on into the next row.
    for (int i = 0; i < 3; ++i) expected[3 * 160 + (78 + i) * 2 + 1] = AttrBar;
    EXPECT_TRUE(ScreenIs(expected));
    // The full 8-bit count: 255 cells from the screen's start.
    PaintAttr(0, 0, AttrError, 255);
    // 255 cells are rows 0 to 2 and columns 0 to 14 of row 3. The cells painted in AttrBar at (78,
    // 3) and after lie beyond that and must keep it.
    for (int cell = 0; cell < 255; ++cell) expected[cell * 2 + 1] = AttrError;
    EXPECT_TRUE(ScreenIs(expected));
}

// The pattern gives one character for the first cell, one for the last, and one repeated between
// them; length 2 has no middle. The direction changes only where the cells go: a vertical edge
// drawn with frameTop still shows the characters of a top edge.
TEST(FrameEdge, FirstMiddleAndLastPatternCharacters) {
    struct Case {
        const char* name;
        uint8_t col, row, vertical, length;
        std::vector<Cell> cells;
    } const cases[] = {
        {"length 2", 10, 5, 0, 2, {{10, 5, 0xDA}, {11, 5, 0xBF}}},
        {"horizontal", 10, 5, 0, 4, {{10, 5, 0xDA}, {11, 5, 0xC4}, {12, 5, 0xC4}, {13, 5, 0xBF}}},
        {"vertical", 5, 2, 1, 4, {{5, 2, 0xDA}, {5, 3, 0xC4}, {5, 4, 0xC4}, {5, 5, 0xBF}}},
        {"vertical length 2", 79, 23, 1, 2, {{79, 23, 0xDA}, {79, 24, 0xBF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const Screen background = PaintBackground();
        FrameEdge(c.col, c.row, c.vertical, c.length, AttrPopup, frameTop);
        EXPECT_TRUE(ScreenIs(With(background, c.cells, AttrPopup)));
    }
}

TEST(FrameBox, ListFrameCornersEdgesAndBlankInterior) {
    FreshMachine();
    Screen expected = PaintBackground();
    // 23 rows from row 1 end at row 1 + 23 - 1 = 23, so rows 0 and 24 must stay untouched.
    FrameBox(0, 1, 80, 23, AttrNormal);
    for (int row = 1; row <= 23; ++row)
        for (int col = 0; col < 80; ++col) {
            // The interior is written too, as blanks in the box's attribute, so nothing of the
            // background shows through the frame.
            uint8_t ch = ' ';
            if (row == 1 || row == 23)
                ch = col == 0    ? (row == 1 ? 0xDA : 0xC0)
                     : col == 79 ? (row == 1 ? 0xBF : 0xD9)
                                 : 0xC4;
            else if (col == 0 || col == 79)
                ch = 0xB3;
            SetCell(expected, col, row, ch, AttrNormal);
        }
    EXPECT_TRUE(ScreenIs(expected));
}

// With height 2 the bottom edge follows straight after the top one, and the count of side rows is
// 0. A loop that ran at least once would overwrite the bottom edge or the row below it.
TEST(FrameBox, HeightTwoHasNoSideRows) {
    FreshMachine();
    Screen expected = PaintBackground();
    FrameBox(40, 10, 3, 2, AttrPopup);
    const uint8_t cells[2][3] = {{0xDA, 0xC4, 0xBF}, {0xC0, 0xC4, 0xD9}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) SetCell(expected, 40 + c, 10 + r, cells[r][c], AttrPopup);
    EXPECT_TRUE(ScreenIs(expected));
}

TEST(SaveRect, BufferHoldsRowsWithoutGapsAndRestoreGivesThemBack) {
    FreshMachine();
    const Screen background = PaintBackground();
    // The filler 0xEE marks bytes that SaveRect has not written. The rectangle needs 41 * 12 * 2 =
    // 984 bytes, so the byte at 984 must still hold it.
    std::vector<uint8_t> buffer(4000 + 16, 0xEE);
    SaveRect(buffer.data(), 20, 4, 41, 12);
    EXPECT_TRUE(ScreenIs(background));
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 41; ++c) {
            // The buffer steps by the rectangle's width, not the screen's. The start of its second
            // row is at 82 in the buffer but at 5 * 160 + 40 = 840 in video memory.
            const int at = (r * 41 + c) * 2;
            ASSERT_EQ(buffer[at], background[(4 + r) * 160 + (20 + c) * 2]) << r << "," << c;
            ASSERT_EQ(buffer[at + 1], 0x4E);
        }
    EXPECT_EQ(buffer[41 * 12 * 2], 0xEE) << "written past the rectangle";

    // The frame and the text both lie inside columns 20 to 60 and rows 4 to 15, so the restore
    // must remove them completely.
    FrameBox(20, 4, 36, 10, AttrPopup);
    PutText(25, 6, AttrPopup, "over the saved cells");
    FillCells(0, 0, AttrNormal, 80, ' ');  // outside: stays after the restore
    Screen expected = background;
    for (int col = 0; col < 80; ++col) SetCell(expected, col, 0, ' ', AttrNormal);
    RestoreRect(buffer.data(), 20, 4, 41, 12);
    EXPECT_TRUE(ScreenIs(expected));
}

TEST(SaveRect, WholeScreenIsTheVideoMemoryAsItStands) {
    FreshMachine();
    const Screen background = PaintBackground();
    // 80 * 25 cells of two bytes are 4000 bytes, an exact fit: with rows as wide as the screen,
    // the packed layout and video memory are the same.
    uint8_t buffer[4000];
    SaveRect(buffer, 0, 0, 80, 25);
    EXPECT_TRUE(std::equal(background.begin(), background.end(), buffer));
    // Wipes the screen first, so the match afterwards can come only from RestoreRect.
    ClearVideo(' ', 0x07);
    RestoreRect(buffer, 0, 0, 80, 25);
    EXPECT_TRUE(ScreenIs(background));
}

// The list window moved by one row: rows 2 to 22, columns 1 to 78.
Screen ScrolledList(const Screen& before, bool down) {
    Screen expected = before;
    for (int row = 2; row <= 22; ++row)
        for (int col = 1; col <= 78; ++col) {
            // Moving down, a row takes what stood above it; moving up, what stood below. The
            // source is read from `before`, since reading the half-built `expected` would repeat
            // one row through the window when moving down.
            const int from = down ? row - 1 : row + 1;
            // The row that enters is blank in AttrNormal. Its `from` is row 1 or 23, outside the
            // window, and is not read.
            const bool entering = down ? row == 2 : row == 22;
            const int at = from * 160 + col * 2;
            if (entering)
                SetCell(expected, col, row, ' ', AttrNormal);
            else
                SetCell(expected, col, row, before[at], before[at + 1]);
        }
    return expected;
}

TEST(ScrollWindow, ListWindowUpAndDownThroughTheBios) {
    for (const uint8_t down : {0, 1}) {
        SCOPED_TRACE(down ? "down" : "up");
        ScriptedMachine& m = FreshMachine();
        Screen background = PaintBackground();
        // Give every cell its own attribute too, so moved attributes show.
        for (int cell = 0; cell < 2000; ++cell) background[cell * 2 + 1] = uint8_t(cell % 7 + 1);
        // The attributes were changed only in the local copy, so it has to go to video memory
        // before the scroll.
        std::copy(background.begin(), background.end(), VideoMemory(0xB800));
        // 77 and 20 are the distances to the last column and row, not sizes: the window covers
        // columns 1 to 78 and rows 2 to 22, as in ScrolledList.
        ScrollWindow(1, 2, 77, 20, down, AttrNormal);
        EXPECT_TRUE(ScreenIs(ScrolledList(background, down != 0)));
        EXPECT_EQ(m.scrollCalls, 1);
    }
}

TEST(ColourKeyBar, DigitsInNormalLabelsInPopupCharactersKept) {
    FreshMachine();
    Screen expected = PaintBackground();
    ColourKeyBar();
    // Ten groups of eight columns fill the row, each with two columns for the number and six for
    // the label. Only attribute bytes change, so the characters must still be the background's.
    for (int col = 0; col < 80; ++col)
        expected[24 * 160 + col * 2 + 1] = col % 8 < 2 ? AttrNormal : AttrPopup;
    EXPECT_TRUE(ScreenIs(expected));
}

TEST(Primitives, WritesPastTheScreenStayInTheVideoSegment) {
    // Below row 24 lies off-screen video memory; offsets wrap within the
    // 64 KiB segment, so even a text of more than 32768 cells is safe.
    FreshMachine();
    const Screen background = PaintBackground();
    // Row 25 starts at byte 25 * 160 = 4000, the first one past the visible screen.
    PutText(0, 25, AttrNormal, "off screen");
    FillCells(0, 30, AttrNormal, 1000, 'x');
    EXPECT_TRUE(ScreenIs(background));

    // 32768 cells of two bytes are exactly 64 KiB, so the 'Z' added next is the first character to
    // wrap and replaces the 'Q' at (0, 0).
    std::string longText(32768, 'Q');
    longText += 'Z';  // cell 32768 from (0, 0) is cell 0 again
    PutText(0, 0, AttrNormal, longText.c_str());
    EXPECT_EQ(CharAt(0, 0), 'Z');
    EXPECT_EQ(CharAt(1, 0), 'Q');
    EXPECT_EQ(CharAt(79, 24), 'Q');
}

}  // namespace
