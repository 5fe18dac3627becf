// Clicks reach the key table as keys: the "2Info" slot of the key bar as F2,
// the scroll bar below its thumb as Down.
#include <gtest/gtest.h>

#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

TEST(ViewerMouse, ClickOnInfoSlotOpensTheInfoPopup) {
    const std::string path = WriteLibrary("mouse-info", PlainModules(30));
    ScriptedMachine& m = FreshMachine();
    m.InstallMouse(2);
    const RunResult r =
        RunSteps(m, {path},
                 {Click(12, 24, [] { EXPECT_EQ(ScreenRow(6).substr(8, 11), " More Info "); }),
                  Keys({kKeyDown}, [] {
                      EXPECT_EQ(ListRow(6), "M005");
                      EXPECT_EQ(cursorRow, 2);
                  })});
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ViewerMouse, ClickBelowTheThumbMovesDown) {
    const std::string path = WriteLibrary("mouse-bar", PlainModules(100));
    ScriptedMachine& m = FreshMachine();
    m.InstallMouse(2);
    const RunResult r = RunSteps(m, {path}, {Click(79, 20, [] {
                                     EXPECT_EQ(cursorRow, 3);
                                     EXPECT_EQ(topLine, 1u);
                                     EXPECT_EQ(Counter(), "2 / 100");
                                 })});
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
