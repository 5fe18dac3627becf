// The search keys of the key loop: F7 and Ctrl+S open the prompt and search
// from the window's first line; Shift+F7 and Ctrl+N search on from the line
// after it with the text last accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

std::vector<KeyCode> Typed(const std::string& text) {
    std::vector<KeyCode> keys(text.begin(), text.end());
    keys.push_back(kKeyEnter);
    return keys;
}

TEST(ViewerSearchKeys, PromptThenSearchOn) {
    struct Case {
        const char* what;
        KeyCode prompt, again;
    };
    const Case cases[] = {{"F7, Shift+F7", kKeyF7, kKeyShiftF7},
                          {"Ctrl+S, Ctrl+N", kKeyCtrlS, kKeyCtrlN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteLibrary("search-keys", PlainModules(5));
        ScriptedMachine& m = FreshMachine();
        const RunResult r =
            RunSteps(m, {path},
                     {Keys({c.prompt}, [] { EXPECT_EQ(ScreenRow(7).substr(22, 6), "String"); }),
                      Keys(Typed("M00"), [] { EXPECT_EQ(Counter(), "1 / 5"); }),
                      Keys({c.again}, [] { EXPECT_EQ(Counter(), "2 / 5"); }), Keys({c.again}, [] {
                          EXPECT_EQ(Counter(), "3 / 5");
                          EXPECT_EQ(topLine, 3u);
                      })});
        EXPECT_EQ(r.exitCode, 0);
    }
}

}  // namespace
