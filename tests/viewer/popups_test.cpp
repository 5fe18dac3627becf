// The help and information popups: their boxes and texts, and the one key
// that closes each without any other effect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "lines/linelist.h"
#include "pc/text/codepage.h"
#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

// Runs the viewer on small generated libraries with scripted keys and compares the text screen
// with the popups expected on it. A step pairs keys with an optional check, so a check can look at
// a popup while it is still up and the next step's key closes it. Both popups share one frame,
// tested by a common helper, and their texts are read from a fixed column inside it. The last test
// queues the closing key together with the opening one and then looks at the list position and the
// repainted rows instead of the box.
constexpr Cp866 kRule(u8"────────────────────────────────────────");
// Single-line corners ┌ ┐ └ ┘ as code page 866 bytes, since the screen is compared byte by byte.
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// Both bounds are inclusive: columns 6 to 49 and rows 6 to 15 make a box of 44 by 10 cells. The
// attribute is checked on the border too, so one cell left in the list's colours fails.
void ExpectBox() {
    EXPECT_EQ(CharAt(6, 6), kTopLeft);
    EXPECT_EQ(CharAt(49, 6), kTopRight);
    EXPECT_EQ(CharAt(6, 15), kBottomLeft);
    EXPECT_EQ(CharAt(49, 15), kBottomRight);
    for (int row = 6; row <= 15; ++row)
        for (int col = 6; col <= 49; ++col) EXPECT_EQ(AttrAt(col, row), 0x30) << col << "," << row;
}

// Column 8 is two cells right of the left border at column 6; titles in the top border start there
// as well.
std::string At(int row, size_t length) {
    return ScreenRow(row).substr(8, length);
}

TEST(HelpPopup, ShowsTheHelpTextOnItsRows) {
    const std::string path = WriteLibrary("help", PlainModules(30));
    ScriptedMachine& m = FreshMachine();
    const RunResult r =
        RunSteps(m, {path},
                 {Keys({kKeyF1},
                       [] {
                           ExpectBox();
                           const std::vector<std::pair<int, std::string>> lines = {
                               {6, " About Quorel.exe "},
                               {9, std::string(kRule)},
                               {10, "Enter toggle zoom in / zoom out"},
                               {11, "F1 This Help      F7,^S Search 1st"},
                               {12, "F2 LIB Info       Shift+F7,^N Search 2nd"},
                               {13, "F3 on/off public's Alt+F3 on/off extern's"},
                               {14, "F9 flush screen to report file"},
                               {15, "F10,Esc,Alt+X Quit"},
                           };
                           for (const auto& [row, text] : lines)
                               EXPECT_EQ(At(row, text.size()), text) << "row " << row;
                           // The credit lines name this program and end inside the box.
                           EXPECT_NE(ScreenRow(7).find("Quorel"), std::string::npos);
                           // Only the position of the credit text is fixed: it starts at column 8,
                           // and the border byte 0xB3 (│) at column 49 must not be overwritten by
                           // a long line.
                           for (int row = 7; row <= 8; ++row) {
                               EXPECT_NE(CharAt(8, row), ' ') << "row " << row;
                               EXPECT_EQ(CharAt(49, row), 0xB3) << "row " << row;
                           }
                       }),
                  Keys({kKeyEsc})});
    EXPECT_EQ(r.exitCode, 0);
}

omf::Module OneModule() {
    omf::Module m;
    m.name = "ONE";
    m.publics = {"pub"};
    return m;
}

struct InfoCase {
    const char* what;
    std::string bytes;
    const char* dictLine;
};

// A library whose header names the dictionary at 0x2A0, padded to 900 bytes.
std::string LibraryAt2A0() {
    // The padding comes before the end record, so the size handed to LibEnd is the padded one.
    std::string bytes = omf::LibHeader(16, 0x2A0, 1) + omf::ModuleBytes(OneModule());
    omf::PadTo(bytes, 16);
    bytes += omf::LibEnd(static_cast<uint32_t>(bytes.size()));
    // 0x2A0 is 672, so the dictionary offset lies inside the 900 bytes.
    bytes.resize(900, '\0');
    return bytes;
}

TEST(InfoPopup, ShowsDictionaryAndFileLength) {
    const std::vector<InfoCase> cases = {
        {"header at 0x2A0", LibraryAt2A0(), "Extended Dictionary at 0x2A0"},
        {"plain object file", omf::ModuleBytes(OneModule()), "Extended Dictionary not found"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempDir("info") + "/file.lib";
        WriteFileBytes(path, c.bytes);
        // Taken from the bytes written, so the first case expects "File length 900".
        const std::string length = "File length " + std::to_string(c.bytes.size());
        ScriptedMachine& m = FreshMachine();
        const RunResult r = RunSteps(
            m, {path},
            {Keys({kKeyF2},
                  [&] {
                      ExpectBox();
                      EXPECT_EQ(At(6, 11), " More Info ");
                      // The extra blank proves that the text ends there: "File length 9000" would
                      // otherwise pass for "File length 900".
                      EXPECT_EQ(At(7, std::strlen(c.dictLine) + 1), std::string(c.dictLine) + " ");
                      EXPECT_EQ(At(8, length.size() + 1), length + " ");
                      // Columns 7 to 48 are the 42 cells between the borders.
                      for (int row = 9; row <= 14; ++row)
                          EXPECT_EQ(ScreenRow(row).substr(7, 42), std::string(42, ' '))
                              << "row " << row;
                  }),
             Keys({kKeyEsc})});
        EXPECT_EQ(r.exitCode, 0);
    }
}

// The key that closes a popup does nothing else: F10 and Esc do not quit,
// Down does not move, Enter does not unfold, and the full repaint takes the
// box away. The closing key is already waiting when the popup comes up.
TEST(Popups, ClosingKeyHasNoOtherEffect) {
    // Each module has publics to unfold, so an Enter that got through would raise lineCount above
    // 30.
    const std::string path = WriteLibrary("popup-keys", NumberedModules(std::vector<int>(30, 2)));
    for (KeyCode popup : {kKeyF1, kKeyF2})
        for (KeyCode closing : {kKeyF10, kKeyEsc, kKeyDown, kKeyEnter}) {
            SCOPED_TRACE(testing::Message() << std::hex << popup << " closed by " << closing);
            ScriptedMachine& m = FreshMachine();
            const RunResult r = RunSteps(m, {path}, {Keys({kKeyDown, kKeyDown, popup, closing}, [] {
                                             EXPECT_EQ(topLine, 1u);
                                             // The cursor starts on row 2 and two Downs bring it
                                             // to row 4; a closing Down that also moved it would
                                             // give 5.
                                             EXPECT_EQ(cursorRow, 4);
                                             EXPECT_EQ(lineCount, 30u);
                                             for (int row = 6; row <= 15; ++row) {
                                                 char name[8];
                                                 // The first module is on row 2, so row 6 shows M005
                                                 // and row 15 shows M014, exactly the rows the box
                                                 // had covered.
                                                 std::snprintf(name, sizeof name, "M%03d", row - 1);
                                                 EXPECT_EQ(ListRow(row), name);
                                             }
                                         })});
            EXPECT_EQ(r.exitCode, 0);
        }
}

}  // namespace
