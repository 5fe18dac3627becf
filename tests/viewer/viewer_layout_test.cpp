// The screen that the viewer lays out on entry, and the library path on the
// frame's top edge.
#include <gtest/gtest.h>

#include "lines/linelist.h"
#include "screen/screen.h"
#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

constexpr uint8_t kCornerTopRight = 0xBF;  // ┐
constexpr uint8_t kEdge = 0xC4;            // ─
constexpr uint8_t kSide = 0xB3;            // │

TEST(ViewerLayout, EntryShowsTitleFrameFirstLinesAndCursor) {
    const std::string path = WriteLibrary("layout-entry", PlainModules(100));
    ScriptedMachine& m = FreshMachine();
    const RunResult r =
        RunSteps(m, {path}, {Check([&] {
                     EXPECT_EQ(ScreenRow(0).substr(1, 9), "Vellumark");
                     EXPECT_EQ(Counter(), "1 / 100");
                     EXPECT_EQ(ScreenRow(1).substr(2, path.size()), path);
                     EXPECT_EQ(AttrAt(2, 1), AttrPopup);
                     EXPECT_EQ(CharAt(2 + static_cast<int>(path.size()), 1), kEdge);
                     EXPECT_EQ(CharAt(79, 1), kCornerTopRight);
                     for (int row = 2; row <= 22; ++row) {
                         EXPECT_EQ(CharAt(0, row), kSide);
                         char name[16];  // room for any int
                         std::snprintf(name, sizeof name, "M%03d", row - 1);
                         EXPECT_EQ(ListRow(row), name) << "row " << row;
                     }
                     EXPECT_EQ(ScreenRow(24).substr(0, 8), " 1Help  ");
                     for (int col = 1; col <= 78; ++col) {
                         EXPECT_EQ(AttrAt(col, 2), AttrBar) << "cursor bar, column " << col;
                         EXPECT_EQ(AttrAt(col, 3), AttrNormal) << "row 3, column " << col;
                     }
                     EXPECT_EQ(topLine, 1u);
                     EXPECT_EQ(cursorRow, 2);
                 })});
    EXPECT_EQ(r.exitCode, 0);
}

// A path longer than the top edge keeps its end, the file name, and stops
// before the corner: the frame stays whole.
TEST(ViewerLayout, LongPathKeepsItsEndBeforeTheCorner) {
    const std::string folder = "layout-long/" + std::string(60, 'd') + "/" + std::string(30, 'e');
    const std::string path = WriteLibrary(folder, PlainModules(3), "library.lib");
    // Guards the test itself: a path that fits the edge would not show which end is cut.
    ASSERT_GT(path.size(), 77u);
    ScriptedMachine& m = FreshMachine();
    const RunResult r =
        RunSteps(m, {path}, {Check([&] {
                     // The path may use columns 2 to 78, which is 77 cells. One more would
                     // overwrite the corner in column 79, or run on into the frame's left side in
                     // the next row.
                     EXPECT_EQ(ScreenRow(1).substr(2, 77), path.substr(path.size() - 77));
                     EXPECT_EQ(CharAt(79, 1), kCornerTopRight);
                     EXPECT_EQ(CharAt(0, 2), kSide);
                     EXPECT_EQ(ListRow(2), "M001");
                     EXPECT_EQ(ListRow(4), "M003");
                 })});
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ViewerLayout, PathOfExactlyTheEdgeIsShownWhole) {
    const std::string base = TempDir("layout-exact");
    const std::string prefix = base + "/";
    // Leaves room for at least one letter before ".lib" and keeps the unsigned subtraction below
    // from wrapping.
    ASSERT_LT(prefix.size() + 4, 77u);
    // Pads the file name until the path has 77 characters: a prefix of 30 gets 43 letters, and the
    // extension adds 4.
    const std::string path = prefix + std::string(77 - prefix.size() - 4, 'f') + ".lib";
    ASSERT_EQ(path.size(), 77u);
    WriteFileBytes(path, omf::BuildLibrary(PlainModules(2)).bytes);
    ScriptedMachine& m = FreshMachine();
    const RunResult r = RunSteps(m, {path}, {Check([&] {
                                     // The longest path that needs no cut: its first character is
                                     // still in column 2 and its last in column 78, next to the
                                     // corner.
                                     EXPECT_EQ(ScreenRow(1).substr(2, 77), path);
                                     EXPECT_EQ(CharAt(79, 1), kCornerTopRight);
                                 })});
    EXPECT_EQ(r.exitCode, 0);
}

// A library without modules: no row shows a line, the counter reads 1 / 0,
// and the keys that need a line do nothing.
TEST(ViewerLayout, EmptyLibraryShowsNoLines) {
    const std::string path = WriteLibrary("layout-empty", {});
    ScriptedMachine& m = FreshMachine();
    auto blankAndHome = [] {
        EXPECT_EQ(lineCount, 0u);
        EXPECT_EQ(topLine, 1u);
        EXPECT_EQ(cursorRow, 2);
        EXPECT_EQ(Counter(), "1 / 0");
        for (int row = 2; row <= 22; ++row) EXPECT_EQ(ListRow(row), "") << "row " << row;
    };
    // The first check is the state on entry. Then come keys that move down a list, and then Enter
    // and F3, which would otherwise unfold a module, with Up at the top.
    const RunResult r =
        RunSteps(m, {path},
                 {Check(blankAndHome), Keys({kKeyDown, kKeyEnd, kKeyPgDn}, blankAndHome),
                  Keys({kKeyEnter, kKeyF3, kKeyUp}, blankAndHome)});
    EXPECT_EQ(r.exitCode, 0);
}

// A machine that keeps the screen as it stood when the program first asked
// for input: the moment a terminal sends its first frame.
class FirstAskMachine : public ScriptedMachine {
public:
    std::vector<std::string> firstAsk;  // the 25 rows, empty until then

    bool KeyReady() override {
        Note();
        return ScriptedMachine::KeyReady();
    }
    uint8_t ShiftFlags() override {
        Note();
        return ScriptedMachine::ShiftFlags();
    }
    KeyCode ReadKey() override {
        Note();
        return ScriptedMachine::ReadKey();
    }
    MouseRegs Mouse(MouseRegs in) override {
        if (in.ax == 3) Note();  // the button state: a poll
        return ScriptedMachine::Mouse(in);
    }

private:
    void Note() {
        if (!firstAsk.empty()) return;
        for (int row = 0; row < kScreenRows; ++row) firstAsk.push_back(ScreenRow(row));
    }
};

// The first frame is the whole screen: the free memory and the clock on
// row 0 are there with the list and the key bar, before the wait's first
// poll of the shift keys, which may idle.
TEST(ViewerLayout, FirstAskFindsTheWholeScreenStatusIncluded) {
    const std::string path = WriteLibrary("layout-first", PlainModules(30));
    FreshMachine();
    FirstAskMachine m;
    SetMachine(&m);
    m.time = DosTime{9, 5, 7, 0};
    m.heapFree = 640u * 1024u;
    const RunResult r = RunSteps(m, {path}, {});
    SetMachine(&FreshMachine());
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(m.firstAsk.size(), std::size_t{kScreenRows});
    EXPECT_EQ(m.firstAsk[0].substr(1, 9), "Vellumark");
    EXPECT_NE(m.firstAsk[0].find("Record 1 / 30"), std::string::npos) << m.firstAsk[0];
    EXPECT_EQ(m.firstAsk[0].substr(65), "640 Kb  9:05:07");
    EXPECT_EQ(m.firstAsk[2].substr(2, 4), "M001");
    EXPECT_EQ(m.firstAsk[24].substr(0, 8), " 1Help  ");
}

}  // namespace
