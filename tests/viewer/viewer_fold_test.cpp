// Folding by Enter, the unfold modes of F3 and Alt+F3, and the display flags
// of F5 and Alt+F2.
#include <gtest/gtest.h>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/text/codepage.h"
#include "scan/catalog.h"
#include "tests/support/case_name.h"
#include "tests/support/state.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

// The marks take four cells before a public name and five before an external one; the corner goes
// with the last name of a module.
constexpr Cp866 kBranch(u8" ├─ ");
constexpr Cp866 kCorner(u8" └─ ");
constexpr Cp866 kExtBranch(u8" ├─> ");
constexpr Cp866 kExtCorner(u8" └─> ");

std::string Text(const char* mark, const std::string& name) {
    return mark + name;
}

void ExpectPlace(uint32_t top, uint16_t row) {
    EXPECT_EQ(topLine, top);
    EXPECT_EQ(cursorRow, row);
}

// Down puts the cursor on M002, and Enter adds its three names to the three module lines, which
// makes 6. The module's line stays on row 3 both times. After folding, row 5 must be blank: lines
// from the longer list may not remain on the screen.
TEST(ViewerFold, EnterOnAModuleLineUnfoldsAndFoldsItsPublics) {
    const std::string path = WriteLibrary("fold-enter", NumberedModules({1, 3, 1}));
    ScriptedMachine& m = FreshMachine();
    // The steps run in one session: each check sees the state after its own keys, and the next
    // step goes on from there.
    const RunResult r = RunSteps(m, {path},
                                 {Keys({kKeyDown, kKeyEnter},
                                       [] {
                                           ExpectPlace(1, 3);
                                           EXPECT_EQ(lineCount, 6u);
                                           EXPECT_EQ(ListRow(2), "M001");
                                           EXPECT_EQ(ListRow(3), "M002");
                                           EXPECT_EQ(ListRow(4), Text(kBranch, "P002_0"));
                                           EXPECT_EQ(ListRow(5), Text(kBranch, "P002_1"));
                                           EXPECT_EQ(ListRow(6), Text(kCorner, "P002_2"));
                                           EXPECT_EQ(ListRow(7), "M003");
                                           EXPECT_EQ(Counter(), "2 / 6");
                                       }),
                                  Keys({kKeyEnter}, [] {
                                      ExpectPlace(1, 3);
                                      EXPECT_EQ(lineCount, 3u);
                                      EXPECT_EQ(ListRow(4), "M003");
                                      EXPECT_EQ(ListRow(5), "");
                                  })});
    EXPECT_EQ(r.exitCode, 0);
}

// Enter on the fifth name line below a module folds the module and brings
// its line under the cursor: on the same row when the window can move that
// far, else on row 2 with topLine the module's line.
struct NameLineCase {
    const char* what;
    int module;                 // 1-based; its line is its number while folded
    std::vector<KeyCode> keys;  // to the module's line
    uint16_t nameRow;           // the row of its fifth name line
    uint32_t top;
    uint16_t row;
};

const std::vector<NameLineCase> kNameLines = {
    // top 16 with M021 on row 7: Down 35 times, then Up 15 times.
    {"window moves, row kept", 21,
     [] {
         std::vector<KeyCode> k(35, kKeyDown);
         k.insert(k.end(), 15, kKeyUp);
         return k;
     }(),
     12, 11, 12},
    {"too near the top: row 2", 3, {kKeyDown, kKeyDown}, 9, 3, 2},
};

// GoogleTest finds this function through the namespace of its argument and prints the case by name
// instead of dumping its bytes. It has to stay in the same namespace as the struct.
void PrintTo(const NameLineCase& c, std::ostream* os) {
    *os << c.what;
}

class ViewerFoldNameLine : public testing::TestWithParam<NameLineCase> {};

TEST_P(ViewerFoldNameLine, FoldsAndReturnsToTheModule) {
    const NameLineCase& c = GetParam();
    std::vector<int> pubs(40, 1);
    // Six names make the fifth one, numbered _4, an inner name, so its row carries the branch mark
    // and not the corner.
    pubs[c.module - 1] = 6;
    const std::string path = WriteLibrary("fold-name", NumberedModules(pubs));
    ScriptedMachine& m = FreshMachine();
    char name[8];
    std::snprintf(name, sizeof name, "M%03d", c.module);
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(kKeyEnter);
    keys.insert(keys.end(), 5, kKeyDown);
    const RunResult r = RunSteps(
        m, {path},
        {Keys(keys,
              [&] {
                  EXPECT_EQ(cursorRow, c.nameRow);
                  // Skipping the M leaves the module's three digits: for module 21 the expected
                  // name is "P021_4".
                  EXPECT_EQ(ListRow(c.nameRow), Text(kBranch, "P" + std::string(name + 1) + "_4"));
              }),
         Keys({kKeyEnter}, [&] {
             // The second Enter is pressed on a name line, not on the module's line, so the window
             // has to be placed anew once the six names are gone and the list is back to 40 lines.
             ExpectPlace(c.top, c.row);
             EXPECT_EQ(lineCount, 40u);
             EXPECT_EQ(ListRow(c.row), name);
         })});
    EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerFoldNameLine, testing::ValuesIn(kNameLines),
                         [](const testing::TestParamInfo<NameLineCase>& p) {
                             // GoogleTest allows only letters, digits and underscores in the name
                             // of a case, while these descriptions contain blanks and punctuation,
                             // so they go through CaseName.
                             return CaseName(p.param.what);
                         });

// With the option E Enter cycles folded, publics, externals, folded.
TEST(ViewerFold, EnterCyclesThreeStatesWithExterns) {
    const std::string path = WriteLibrary("fold-extern", NumberedModules({2, 1}, {2, 1}));
    ScriptedMachine& m = FreshMachine();
    const RunResult r = RunSteps(m, {path, "/e"},
                                 {Keys({kKeyEnter},
                                       [] {
                                           EXPECT_EQ(ListRow(3), Text(kBranch, "P001_0"));
                                           EXPECT_EQ(ListRow(4), Text(kCorner, "P001_1"));
                                           EXPECT_EQ(ListRow(5), "M002");
                                       }),
                                  Keys({kKeyEnter},
                                       [] {
                                           // The two kinds of names are not shown together: the
                                           // step to externals has to clear the flag for publics,
                                           // or the module would list both.
                                           EXPECT_EQ(obj[0]->pubShown, 0);
                                           EXPECT_EQ(obj[0]->extShown, 1);
                                           EXPECT_EQ(ListRow(3), Text(kExtBranch, "X001_0"));
                                           EXPECT_EQ(ListRow(4), Text(kExtCorner, "X001_1"));
                                           EXPECT_EQ(ListRow(5), "M002");
                                       }),
                                  Keys({kKeyEnter}, [] {
                                      ExpectPlace(1, 2);
                                      EXPECT_EQ(lineCount, 2u);
                                      EXPECT_EQ(ListRow(3), "M002");
                                  })});
    EXPECT_EQ(r.exitCode, 0);
}

// F3 twice returns every module to folded, also one that Enter unfolded;
// the cursor's module stays under the cursor.
TEST(ViewerModes, F3TwiceFoldsEveryModule) {
    const std::string path = WriteLibrary("modes-f3", NumberedModules({2, 3, 1}));
    ScriptedMachine& m = FreshMachine();
    const RunResult r =
        RunSteps(m, {path},
                 {Keys({kKeyDown, kKeyDown, kKeyEnter}, [] { EXPECT_EQ(lineCount, 4u); }),
                  Keys({kKeyF3},
                       [] {
                           EXPECT_EQ(allPublics, 1);
                           EXPECT_EQ(lineCount, 9u);
                           ExpectPlace(6, 4);
                           EXPECT_EQ(ListRow(4), "M003");
                           EXPECT_EQ(ListRow(5), Text(kCorner, "P003_0"));
                           EXPECT_EQ(ListRow(6), "");
                       }),
                  Keys({kKeyF3}, [] {
                      EXPECT_EQ(allPublics, 0);
                      EXPECT_EQ(lineCount, 3u);
                      // M003 was unfolded by hand before the mode came on, so its own flag must be
                      // cleared too, not just the flag for the whole list.
                      for (int i = 0; i < 3; ++i) EXPECT_EQ(obj[i]->pubShown, 0) << "module " << i;
                      ExpectPlace(1, 4);
                      EXPECT_EQ(ListRow(4), "M003");
                      EXPECT_EQ(ListRow(5), "");
                  })});
    EXPECT_EQ(r.exitCode, 0);
}

// Turning one mode on turns the other off. The counts show which kind is listed: two modules with
// 1 + 3 externals make 6 lines, with 2 + 1 publics 5.
TEST(ViewerModes, F3AndAltF3SwitchBetweenPublicsAndExterns) {
    const std::string path = WriteLibrary("modes-e", NumberedModules({2, 1}, {1, 3}));
    ScriptedMachine& m = FreshMachine();
    const RunResult r = RunSteps(m, {path, "/e"},
                                 {Keys({kKeyAltF3},
                                       [] {
                                           EXPECT_EQ(allExterns, 1);
                                           EXPECT_EQ(allPublics, 0);
                                           EXPECT_EQ(ListRow(3), Text(kExtCorner, "X001_0"));
                                           EXPECT_EQ(lineCount, 6u);
                                       }),
                                  Keys({kKeyF3},
                                       [] {
                                           EXPECT_EQ(allPublics, 1);
                                           EXPECT_EQ(allExterns, 0);
                                           EXPECT_EQ(ListRow(3), Text(kBranch, "P001_0"));
                                           EXPECT_EQ(lineCount, 5u);
                                       }),
                                  Keys({kKeyAltF3}, [] {
                                      EXPECT_EQ(allExterns, 1);
                                      EXPECT_EQ(allPublics, 0);
                                      EXPECT_EQ(ListRow(4), "M002");
                                  })});
    EXPECT_EQ(r.exitCode, 0);
}

std::vector<std::string> WholeScreen() {
    std::vector<std::string> rows;
    // Row 0 is included, so a change in the status line fails a comparison just as a change in the
    // list does.
    for (int row = 0; row < 25; ++row) rows.push_back(ScreenRow(row));
    return rows;
}

TEST(ViewerModes, AltF3WithoutOptionEChangesNothing) {
    // The modules do have externals, so it is the missing option, and not a lack of names, that
    // keeps the screen unchanged.
    const std::string path = WriteLibrary("modes-noe", NumberedModules({2, 1}, {1, 3}));
    ScriptedMachine& m = FreshMachine();
    std::vector<std::string> before;
    // The first step fills the variable and the second compares with it; both take it by
    // reference, so it must outlive the run.
    const RunResult r = RunSteps(
        m, {path}, {Keys({kKeyDown}, [&] { before = WholeScreen(); }), Keys({kKeyAltF3}, [&] {
                        EXPECT_EQ(allExterns, 0);
                        EXPECT_EQ(WholeScreen(), before);
                        ExpectPlace(1, 3);
                    })});
    EXPECT_EQ(r.exitCode, 0);
}

// F3 with the cursor row below the list's end: the list's last module is
// brought under the cursor.
TEST(ViewerModes, F3BelowTheLastLineFollowsTheLastModule) {
    const std::string path = WriteLibrary("modes-beyond", NumberedModules(std::vector<int>(40, 1)));
    ScriptedMachine& m = FreshMachine();
    std::vector<KeyCode> keys(20, kKeyDown);
    keys.push_back(kKeyPgDn);
    const RunResult r =
        RunSteps(m, {path}, {Keys(keys, [] { ExpectPlace(24, 22); }), Keys({kKeyF3}, [] {
                                 EXPECT_EQ(lineCount, 80u);
                                 ExpectPlace(59, 22);
                                 EXPECT_EQ(ListRow(22), "M040");
                             })});
    EXPECT_EQ(r.exitCode, 0);
}

// F5 and Alt+F2 change how lines read, never where the window stands.
TEST(ViewerModes, ClassAndDetailKeepTheWindow) {
    std::vector<omf::Module> modules = NumberedModules(std::vector<int>(30, 1));
    // Index 5 is M006, the module that the keys unfold. Its name has a class part in front, which
    // the list leaves out until F5 is pressed.
    modules[5].publics = {"@Obj@run"};
    const std::string path = WriteLibrary("modes-display", modules);
    ScriptedMachine& m = FreshMachine();
    std::vector<KeyCode> keys(24, kKeyDown);  // top 5, row 22
    keys.insert(keys.end(), 19, kKeyUp);      // row 3: M006
    keys.push_back(kKeyEnter);
    const RunResult r =
        RunSteps(m, {path},
                 {Keys(keys,
                       [] {
                           ExpectPlace(5, 3);
                           EXPECT_EQ(ListRow(4), Text(kCorner, "run"));
                       }),
                  Keys({kKeyF5},
                       [] {
                           ExpectPlace(5, 3);
                           EXPECT_EQ(showClass, 1);
                           EXPECT_EQ(ListRow(4), Text(kCorner, "@Obj@run"));
                       }),
                  Keys({kKeyAltF2},
                       [] {
                           ExpectPlace(5, 3);
                           EXPECT_EQ(showDetail, 1);
                           const std::string row = ListRow(3);
                           EXPECT_EQ(row.size(), 38u);
                           // The name is padded to 33 cells, and the detail takes the last five of
                           // the 38.
                           EXPECT_EQ(row.substr(0, 33), "M006" + std::string(29, ' '));
                       }),
                  Keys({kKeyAltF2, kKeyF5}, [] {
                      // Both keys are switches, so pressing them once more restores the short name
                      // and the plain module line while the window still stands at top 5.
                      ExpectPlace(5, 3);
                      EXPECT_EQ(ListRow(3), "M006");
                      EXPECT_EQ(ListRow(4), Text(kCorner, "run"));
                  })});
    EXPECT_EQ(r.exitCode, 0);
}

// Unfolding more names than the line table holds: the modules that do not fit
// stay folded, and an error box over the new list says so until a key closes
// it. A list that just fits says nothing.
struct OverflowCase {
    // Used unchanged as the name of the test case, so it may contain only letters, digits and
    // underscores.
    const char* what;
    std::vector<int> pubs, exts;
    std::vector<KeyCode> keys;
    // False means that the box must not appear, so the case that just fits is tested as strictly
    // as the others.
    bool told;
    uint32_t lines;
};

class ViewerOverflow : public testing::TestWithParam<OverflowCase> {};

std::string BoxLine() {
    // The message is 27 characters long, so the slice holds exactly that text and compares without
    // the box's padding.
    return ScreenRow(9).substr(32, 27);
}

// Modules are unfolded whole or not at all, so the line count tells how many found room. The first
// check sees the box still open over the new list; Home then closes it, and the count must stay
// the same, since closing the box folds and unfolds nothing.
TEST_P(ViewerOverflow, ToldInAnErrorBox) {
    const OverflowCase& c = GetParam();
    const std::string path = WriteLibrary("overflow", NumberedModules(c.pubs, c.exts));
    ScriptedMachine& m = FreshMachine();
    const RunResult r = RunSteps(
        m, {path, "/e"},
        {Keys(c.keys,
              [&] {
                  EXPECT_EQ(lineCount, c.lines);
                  // Compares two truth values, so it fails both when an expected box is missing
                  // and when an unexpected one is shown.
                  EXPECT_EQ(BoxLine() == "Too many lines: some folded", c.told) << BoxLine();
                  if (c.told) {
                      EXPECT_EQ(ScreenRow(8).substr(32, 7), " Error ");
                  }
              }),
         Keys({kKeyHome}, [&] {
             EXPECT_EQ(lineCount, c.lines);
             EXPECT_EQ(ScreenRow(9).find("Too many"), std::string::npos);
         })});
    EXPECT_EQ(r.exitCode, 0);
}

// A module with 1024 names takes 1025 lines with its own, so eleven unfolded ones take 11 * 1025 =
// 11275.
const std::vector<int> k11Full(11, 1024);

// Works on a copy, so the shared list of eleven stays as it is and the cases can add different
// twelfth counts.
std::vector<int> With(std::vector<int> v, int last) {
    v.push_back(last);
    return v;
}

// The table holds 12288 lines: 12 modules with 11 * 1024 + 1012 externals fill it exactly. With
// 1024 in the last module the sum is 12300, so that one stays folded and 11276 lines remain. The
// 65 modules have 66560 publics, which is 1024 in 16 bits; eleven unfold and 54 stay folded, as a
// twelfth would make 11329 + 1024 = 12353. In the last case the first Enter adds one public and
// the second asks for 1024 externals, which do not fit, so the module ends folded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerOverflow,
    testing::Values(
        OverflowCase{"externals_of_twelve_modules",
                     std::vector<int>(12, 1),
                     With(k11Full, 1024),
                     {kKeyAltF3},
                     true,
                     11 * 1025 + 1},
        OverflowCase{"externals_that_just_fit",
                     std::vector<int>(12, 1),
                     With(k11Full, 1012),
                     {kKeyAltF3},
                     false,
                     12288},
        // 65 x 1024 publics wrap the 16-bit total past the start-up test
        OverflowCase{"publics_past_a_wrapped_total",
                     std::vector<int>(65, 1024),
                     {},
                     {kKeyF3},
                     true,
                     11 * 1025 + 54},
        // after Alt+F3 and its box, the last module by Enter: publics fit, externals not
        OverflowCase{"enter_on_the_last_module",
                     std::vector<int>(12, 1),
                     With(k11Full, 1024),
                     {kKeyAltF3, kKeyHome, kKeyEnd, kKeyEnter, kKeyEnter},
                     true,
                     11 * 1025 + 1}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
