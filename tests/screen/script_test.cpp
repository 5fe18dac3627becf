// A whole run driven by a script on the scripted machine: keys arrive at
// given ticks while a small key loop polls the keyboard, a box is drawn and
// closed by a key, and the run ends through ProgramExit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "tests/screen/video_fixture.h"
#include "tests/support/state.h"

namespace {

// A key loop in the viewer's manner: wait for a key by polling, F2 asks in
// an error box and puts back what lay under it, Esc ends the program.
[[noreturn]] void KeyLoop(std::vector<KeyCode>& answers) {
    FrameBox(0, 1, 80, 23, AttrNormal);
    PutText(listLeft, 1, AttrPopup, "SAMPLE.LIB");
    for (;;) {
        while (!BiosKeyReady()) {
        }
        const KeyCode key = BiosReadKey();
        if (key == kKeyEsc) ProgramExit(0);
        if (key == kKeyF2) {
            uint8_t under[31 * 3 * 2];
            SaveRect(under, 30, 8, 31, 3);
            answers.push_back(ErrorBox("File exist. Write over ?"));
            RestoreRect(under, 30, 8, 31, 3);
        }
    }
}

TEST(Script, BoxDrawnWhileWaitingAndClosedByAKey) {
    ScriptedMachine& m = FreshMachine();
    std::string boxLine;
    Screen beforeBox{};
    uint32_t boxShownAt = 0;
    m.At(10, [&](ScriptedMachine& s) {
        beforeBox = Snapshot();
        s.keys.push_back(kKeyF2);
    });
    m.At(30, [&](ScriptedMachine& s) {  // during the box's wait
        boxShownAt = s.ticks;
        boxLine = ScreenRow(9).substr(30, 31);
        s.keys.push_back(kKeyY);
    });
    m.At(40, [](ScriptedMachine& s) { s.keys.push_back(kKeyEsc); });

    std::vector<KeyCode> answers;
    int exitCode = -1;
    try {
        KeyLoop(answers);
    } catch (const ProgramEnded& end) {
        exitCode = end.code;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxShownAt, 30u) << "the box's BIOS read jumped to the next key";
    EXPECT_EQ(boxLine, "\xB3 File exist. Write over ?    \xB3");
    EXPECT_EQ(answers, std::vector<KeyCode>{kKeyY});
    EXPECT_TRUE(ScreenIs(beforeBox)) << "the list came back after the box";
    EXPECT_EQ(ScreenRow(1).substr(0, 14), "\xDA\xC4SAMPLE.LIB\xC4\xC4");
    EXPECT_EQ(m.ticks, 40u);
}

}  // namespace
