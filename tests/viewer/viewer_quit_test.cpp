// The three quit keys: the library closed, the table freed, the screen blank
// in light grey on black, exit code 0.
#include <gtest/gtest.h>

#include "scan/catalog.h"
#include "scan/library.h"
#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"

namespace {

class ViewerQuit : public testing::TestWithParam<KeyCode> {};

TEST_P(ViewerQuit, LeavesABlankScreenAndExitCode0) {
    const std::string path = WriteLibrary("quit", NumberedModules({2, 1}));
    ScriptedMachine& m = FreshMachine();
    const RunResult r =
        RunSteps(m, {path}, {Check([] { ASSERT_NE(libFile, nullptr); })}, GetParam());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(libFile, nullptr);
    EXPECT_EQ(obj, nullptr);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            ASSERT_EQ(CharAt(col, row), ' ') << col << "," << row;
            ASSERT_EQ(AttrAt(col, row), 0x07) << col << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerQuit, testing::Values(kKeyEsc, kKeyAltX, kKeyF10), [](const auto& p) {
        return std::string(p.param == kKeyEsc ? "Esc" : p.param == kKeyAltX ? "AltX" : "F10");
    });

}  // namespace
