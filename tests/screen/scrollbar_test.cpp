// Scroll bars: the viewer's list bar and a horizontal bar, their records,
// the cells drawn, and clicks mapped to arrow keys.
#include "screen/scrollbar.h"

#include <gtest/gtest.h>

#include "pc/keys/keys.h"
#include "screen/screen.h"
#include "tests/screen/video_fixture.h"
#include "tests/support/state.h"

namespace {

// The viewer's bar: column 79 from row 2, 21 cells, 19 of them track.
ScrollBarInfo DrawListBar(uint32_t pos, uint32_t total) {
    // Value-initialised, so a field that DrawScrollBar left unset would read as 0 in the checks.
    ScrollBarInfo info{};
    // The third argument picks a vertical bar (1) or a horizontal one (0), and the fourth is the
    // length in cells with both arrows counted.
    DrawScrollBar(listRight, 2, 1, listBottom - 2, AttrNormal, pos, total, info);
    return info;
}

TEST(DrawScrollBar, ListBarCellsAndRecord) {
    FreshMachine();
    // Painted before the bar is drawn, so that the full-screen comparison also catches a write
    // outside column 79.
    Screen expected = PaintBackground();
    const ScrollBarInfo info = DrawListBar(50, 100);
    EXPECT_EQ(info.vertical, 1);
    EXPECT_EQ(info.barStart, 2);
    // The end is exclusive: the last cell, the down arrow, is on row 22.
    EXPECT_EQ(info.barEnd, 23);
    EXPECT_EQ(info.thumbCol, 79);
    // The first track row plus the scaled position, rounded down: 3 + 50 * 19 / 100 = 3 + 9.
    EXPECT_EQ(info.thumbRow, 12);
    SetCell(expected, 79, 2, 0x1E, AttrNormal);
    for (int row = 3; row <= 21; ++row)
        SetCell(expected, 79, row, row == 12 ? 0xFE : 0xB0, AttrNormal);
    SetCell(expected, 79, 22, 0x1F, AttrNormal);
    EXPECT_TRUE(ScreenIs(expected));
}

// The thumb row is 3 + pos * 19 / total in whole numbers, held to rows 3 to 21. For 999 of 1000
// that is 3 + 18 = 21; for 100 of 100 it would be 22, the arrow's cell, so it stays at 21. The
// 32-bit case pins the wrap: 0x10000000 * 19 keeps only 0x30000000, which divided by 0x20000000
// gives 1 and row 4, where the full product would give row 12.
TEST(DrawScrollBar, ThumbRowForPositionAndTotal) {
    struct Case {
        const char* name;
        uint32_t pos, total;
        uint16_t thumbRow;
    } const cases[] = {
        {"middle", 50, 100, 12},
        {"near the start", 1, 1000, 3},
        {"pos 0, small total", 0, 7, 3},
        {"pos 0, large total", 0, 1000000, 3},
        {"last of a total as long as the track", 18, 19, 21},
        {"last of a large total", 999, 1000, 21},
        {"fewer lines than track cells", 3, 4, 3 + 3 * 19 / 4},
        {"product kept to 32 bits", 0x10000000, 0x20000000, 4},
        // A total of 0 shows the thumb on the first track cell; a position
        // at or past the total on the last one.
        {"total 0", 0, 0, 3},
        {"total 0, pos 1", 1, 0, 3},
        {"pos equal to total", 100, 100, 21},
        {"pos past total", 500, 100, 21},
        {"pos past total by far", 0xFFFFFFFF, 1, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so a thumb drawn by the case before cannot be taken for
        // this one's.
        FreshMachine();
        const ScrollBarInfo info = DrawListBar(c.pos, c.total);
        EXPECT_EQ(info.thumbRow, c.thumbRow);
        // Exactly one thumb glyph, on the row the record names.
        for (int row = 2; row <= 22; ++row) {
            const uint8_t want = row == 2            ? 0x1E
                                 : row == 22         ? 0x1F
                                 : row == c.thumbRow ? 0xFE
                                                     : 0xB0;
            EXPECT_EQ(CharAt(79, row), want) << "row " << row;
        }
    }
}

// A key of 0 means that the click gives no key.
struct Click {
    uint16_t col, row;
    KeyCode key;
};

void ExpectClicks(const ScrollBarInfo& info, std::initializer_list<Click> clicks) {
    for (const Click& c : clicks)
        EXPECT_EQ(HitScrollBar(c.col, c.row, info), c.key)
            << "click on (" << c.col << ", " << c.row << ")";
}

// With the thumb on row 12, rows 2 to 11 give Up and rows 13 to 22 give Down, arrows and track
// alike. The last four clicks lie just past either end of the bar or in a column beside it.
TEST(HitScrollBar, ListBarClicksAroundTheThumb) {
    FreshMachine();
    ExpectClicks(DrawListBar(50, 100), {{79, 2, kKeyUp},
                                        {79, 11, kKeyUp},
                                        {79, 12, 0},
                                        {79, 13, kKeyDown},
                                        {79, 22, kKeyDown},
                                        {79, 23, 0},
                                        {79, 1, 0},
                                        {78, 5, 0},
                                        {80, 5, 0}});
}

TEST(HitScrollBar, ThumbHeldOnTheTrackAtTheEnds) {
    FreshMachine();
    // At or past the total the thumb is the last track cell: the down arrow
    // still gives Down, the thumb nothing.
    ExpectClicks(DrawListBar(100, 100), {{79, 20, kKeyUp}, {79, 21, 0}, {79, 22, kKeyDown}});
    // An empty list still has a working bar: the thumb rests on row 3, with the up arrow before it
    // and the whole remaining track after it.
    ExpectClicks(DrawListBar(0, 0),
                 {{79, 2, kKeyUp}, {79, 3, 0}, {79, 4, kKeyDown}, {79, 22, kKeyDown}});
}

TEST(HitScrollBar, HorizontalBar) {
    FreshMachine();
    Screen expected = PaintBackground();
    ScrollBarInfo info{};
    // Twelve cells from column 10: arrows at 10 and 21, track from 11 to 20. Position 0 puts the
    // thumb on the first track cell, so only the arrow itself is left of it.
    DrawScrollBar(10, 5, 0, 12, AttrPopup, 0, 40, info);
    EXPECT_EQ(info.vertical, 0);
    EXPECT_EQ(info.barStart, 10);
    EXPECT_EQ(info.barEnd, 22);
    EXPECT_EQ(info.thumbCol, 11);
    EXPECT_EQ(info.thumbRow, 5);
    SetCell(expected, 10, 5, 0x11, AttrPopup);
    SetCell(expected, 11, 5, 0xFE, AttrPopup);
    for (int col = 12; col <= 20; ++col) SetCell(expected, col, 5, 0xB0, AttrPopup);
    SetCell(expected, 21, 5, 0x10, AttrPopup);
    EXPECT_TRUE(ScreenIs(expected));
    // Here the column is compared with the thumb and the row must be the bar's own, so rows 4 and
    // 6 give nothing even at a column that gives Right on row 5.
    ExpectClicks(info, {{10, 5, kKeyLeft},
                        {11, 5, 0},
                        {12, 5, kKeyRight},
                        {21, 5, kKeyRight},
                        {22, 5, 0},
                        {9, 5, 0},
                        {12, 6, 0},
                        {12, 4, 0}});
}

// In a zeroed record start and end are both 0, a range that holds no cell, so even a click on (0,
// 0) gives no key.
TEST(HitScrollBar, RecordNeverDrawnGivesNothing) {
    const ScrollBarInfo none{};
    ExpectClicks(none, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {79, 12, 0}});
}

}  // namespace
