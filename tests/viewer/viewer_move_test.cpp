// Cursor and window moves: line steps with their one-row scrolls, the page
// steps with their odd limits, Home and End.
#include <gtest/gtest.h>

#include <cstring>

#include "lines/linelist.h"
#include "pc/pc.h"
#include "tests/support/case_name.h"
#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

std::vector<KeyCode> Repeat(KeyCode k, int n) {
    return std::vector<KeyCode>(n, k);
}

// Joins key sequences in the order given, so one case can mix single keys with the runs that
// Repeat makes.
std::vector<KeyCode> Join(std::initializer_list<std::vector<KeyCode>> parts) {
    std::vector<KeyCode> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string ModuleName(uint32_t line) {
    char name[8];
    std::snprintf(name, sizeof name, "M%03u", line);
    return name;
}

struct MoveCase {
    const char* what;
    int lines;
    std::vector<KeyCode> keys;
    uint32_t top;
    uint16_t row;
    const char* counter;
};

// topLine 74 and 75 are reached from End (80, row 22) by Up: 20 presses to
// row 2, then one line of scroll each.
const std::vector<MoveCase> kMoves = {
    {"5 lines: Down stops at the last line", 5, Repeat(kKeyDown, 6), 1, 6, "5 / 5"},
    {"5 lines: End", 5, {kKeyEnd}, 1, 6, "5 / 5"},
    {"5 lines: PgDn does nothing", 5, {kKeyPgDn}, 1, 2, "1 / 5"},
    {"5 lines: PgUp does nothing", 5, {kKeyDown, kKeyPgUp}, 1, 3, "2 / 5"},
    {"100 lines: End", 100, {kKeyEnd}, 80, 22, "100 / 100"},
    {"100 lines: Ctrl+End", 100, {kKeyCtrlEnd}, 80, 22, "100 / 100"},
    {"100 lines: Ctrl+PgDn", 100, {kKeyCtrlPgDn}, 80, 22, "100 / 100"},
    {"100 lines: Home after End", 100, {kKeyEnd, kKeyHome}, 1, 2, "1 / 100"},
    {"100 lines: Ctrl+Home after End", 100, {kKeyEnd, kKeyCtrlHome}, 1, 2, "1 / 100"},
    {"100 lines: Ctrl+PgUp after End", 100, {kKeyEnd, kKeyCtrlPgUp}, 1, 2, "1 / 100"},
    {"100 lines: PgDn from 1", 100, {kKeyPgDn}, 24, 2, "24 / 100"},
    {"100 lines: PgDn from 74", 100, Join({{kKeyEnd}, Repeat(kKeyUp, 26), {kKeyPgDn}}), 97, 2,
     "97 / 100"},
    {"100 lines: PgDn from 75 does nothing", 100, Join({{kKeyEnd}, Repeat(kKeyUp, 25), {kKeyPgDn}}),
     75, 2, "75 / 100"},
    {"100 lines: PgUp from 25", 100, Join({{kKeyPgDn}, Repeat(kKeyDown, 21), {kKeyPgUp}}), 2, 22,
     "22 / 100"},
    {"100 lines: PgUp from 24 does nothing", 100, {kKeyPgDn, kKeyPgUp}, 24, 2, "24 / 100"},
    {"100 lines: Up on line 1 does nothing", 100, {kKeyUp}, 1, 2, "1 / 100"},
    {"100 lines: Down on line 100 does nothing", 100, {kKeyEnd, kKeyDown}, 80, 22, "100 / 100"},
};

// googletest finds this overload by argument-dependent lookup and prints the text in failure
// messages instead of the struct's raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.what;
}

class ViewerMove : public testing::TestWithParam<MoveCase> {};

// Runs all of a case's keys as one step and checks once at the end, so only the final position
// counts. The check may capture locals by reference because RunSteps returns after the run has
// ended.
TEST_P(ViewerMove, EndsAtItsPlace) {
    const MoveCase& c = GetParam();
    const std::string path = WriteLibrary("move", PlainModules(c.lines));
    ScriptedMachine& m = FreshMachine();
    const RunResult r = RunSteps(
        m, {path}, {Keys(c.keys, [&] {
            EXPECT_EQ(topLine, c.top);
            EXPECT_EQ(cursorRow, c.row);
            EXPECT_EQ(Counter(), c.counter);
            for (int row = 2; row <= 22; ++row) {
                // Rows past the last line must be blank. With 5 lines and top 1, row 6 shows M005
                // and rows 7 to 22 are empty; with 100 lines and top 97, row 5 is the last one
                // filled.
                const uint32_t line = c.top + row - 2;
                EXPECT_EQ(ListRow(row), line <= lineCount ? ModuleName(line) : "") << "row " << row;
            }
            // The cursor bar covers columns 1 to 78 in full, not just the text of the line.
            for (int col = 1; col <= 78; ++col) EXPECT_EQ(AttrAt(col, c.row), 0x1A);
        })});
    EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerMove, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& p) {
                             // googletest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so two cases must still
                             // differ once CaseName has converted their texts.
                             return CaseName(p.param.what);
                         });

// After PgDn from 74 with the cursor on row 10 the cursor row shows no line:
// the counter reads its number all the same, Enter and Down do nothing, Up
// moves the cursor.
TEST(ViewerMoveBeyondEnd, CursorRowBelowTheLastLine) {
    // Each module has two public names, so Enter on a real module line would have something to
    // unfold; the unchanged lineCount then shows that Enter did nothing.
    const std::string path = WriteLibrary("move-beyond", NumberedModules(std::vector<int>(100, 2)));
    ScriptedMachine& m = FreshMachine();
    // End gives top 80 and row 22. Of the 26 Ups, 20 reach row 2 and 6 scroll to top 74; 8 Downs
    // put the cursor on row 10, and PgDn moves top to 97 while the row stays. The counter is
    // therefore 97 + 10 - 2 = 105, past the 100 lines there are.
    const std::vector<KeyCode> to74 =
        Join({{kKeyEnd}, Repeat(kKeyUp, 26), Repeat(kKeyDown, 8), {kKeyPgDn}});
    auto unchanged = [] {
        EXPECT_EQ(topLine, 97u);
        EXPECT_EQ(cursorRow, 10);
        EXPECT_EQ(lineCount, 100u);
        EXPECT_EQ(Counter(), "105 / 100");
        EXPECT_EQ(ListRow(5), "M100");
        for (int row = 6; row <= 22; ++row) EXPECT_EQ(ListRow(row), "") << "row " << row;
    };
    const RunResult r = RunSteps(m, {path},
                                 {Keys(to74, unchanged), Keys({kKeyEnter}, unchanged),
                                  Keys({kKeyDown}, unchanged), Keys({kKeyUp}, [] {
                                      EXPECT_EQ(topLine, 97u);
                                      EXPECT_EQ(cursorRow, 9);
                                      EXPECT_EQ(Counter(), "104 / 100");
                                  })});
    EXPECT_EQ(r.exitCode, 0);
}

// Video memory as a test sees it, to plant marks that only a repaint erases.
uint8_t* Cell(int col, int row) {
    return VideoMemory(kColourTextSegment) + row * kRowBytes + col * kCellBytes;
}

// Element i is screen row i + 2. Unlike ListRow, this keeps trailing blanks and column 1, so a
// planted mark is part of the comparison.
std::vector<std::string> ListRows() {
    std::vector<std::string> rows;
    for (int row = 2; row <= 22; ++row) rows.push_back(ScreenRow(row).substr(1, 78));
    return rows;
}

// Moves across the window's edge scroll the list by one line through the
// BIOS and paint only the row that enters: a mark planted in another row
// moves with the scroll instead of being painted over.
TEST(ViewerScroll, EdgeMovesScrollAndPaintOneRow) {
    const std::string path = WriteLibrary("scroll", PlainModules(100));
    ScriptedMachine& m = FreshMachine();
    int scrolls = 0;
    std::vector<std::string> before;
    // Runs as the check of the step before the move under test. It captures by reference, so the
    // copies stored in the steps all write the same scrolls and before that the later checks read.
    auto plant = [&] {
        scrolls = m.scrollCalls;
        *Cell(70, 10) = 'Z';
        // Copied after the mark is planted, so the mark has to travel with its row for the later
        // comparison to hold.
        before = ListRows();
    };
    const RunResult r = RunSteps(m, {path},
                                 {Keys(Repeat(kKeyDown, 20), plant),
                                  Keys({kKeyDown},
                                       [&] {
                                           EXPECT_EQ(m.scrollCalls, scrolls + 1);
                                           EXPECT_EQ(topLine, 2u);
                                           EXPECT_EQ(cursorRow, 22);
                                           // The mark went from row 10 to row 9 with the scroll. A
                                           // repaint of the list would have replaced it with a
                                           // blank.
                                           EXPECT_EQ(CharAt(70, 9), 'Z');
                                           const std::vector<std::string> now = ListRows();
                                           // Only 20 of the 21 rows can be compared, since row 22
                                           // has just entered and has no counterpart in before;
                                           // its text is checked separately below.
                                           for (int i = 0; i < 20; ++i)
                                               EXPECT_EQ(now[i], before[i + 1]) << "row " << i + 2;
                                           EXPECT_EQ(ListRow(22), "M022");
                                           EXPECT_EQ(Counter(), "22 / 100");
                                       }),
                                  Keys(Repeat(kKeyUp, 20), plant),
                                  Keys({kKeyUp},
                                       [&] {
                                           EXPECT_EQ(m.scrollCalls, scrolls + 1);
                                           EXPECT_EQ(topLine, 1u);
                                           EXPECT_EQ(cursorRow, 2);
                                           // Scrolling down takes the newly planted mark from row
                                           // 10 to row 11.
                                           EXPECT_EQ(CharAt(70, 11), 'Z');
                                           const std::vector<std::string> now = ListRows();
                                           // Starts at 1 because row 2 is the row that entered
                                           // from above.
                                           for (int i = 1; i < 21; ++i)
                                               EXPECT_EQ(now[i], before[i - 1]) << "row " << i + 2;
                                           EXPECT_EQ(ListRow(2), "M001");
                                           EXPECT_EQ(Counter(), "1 / 100");
                                       }),
                                  // Inside the window only the cursor bar moves: nothing is
                                  // scrolled or repainted.
                                  Check(plant), Keys({kKeyDown}, [&] {
                                      // The cursor is already on row 2 after the last move, so the
                                      // preceding step needs no keys and only renews the mark and
                                      // the saved scroll count.
                                      EXPECT_EQ(m.scrollCalls, scrolls);
                                      EXPECT_EQ(CharAt(70, 10), 'Z');
                                      EXPECT_EQ(cursorRow, 3);
                                      // The row the cursor left must get the normal attribute
                                      // back; otherwise two bars would show.
                                      EXPECT_EQ(AttrAt(5, 2), 0x70);
                                      EXPECT_EQ(AttrAt(5, 3), 0x1A);
                                  })});
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
