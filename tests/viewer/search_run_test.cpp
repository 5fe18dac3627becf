// Searches as the key loop starts them: the prompt, the wait box, hits, the
// repeated search, the not-found box and a key that stops a long search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lines/linelist.h"
#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "pc/text/codepage.h"
#include "screen/screen.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {

// Its 24 letters and blanks take one screen byte apiece in code page 866, which is why the check
// reads 24 cells.
constexpr Cp866 kBadSearch(u8"Неверный аргумент поиска");

// Lines: 1 CLIB, 2 _puts, 3 _printf, 4 _sprintf, 5 printf.c, 6 _vprintf,
// 7 MATH, 8 _sin.
ScriptedMachine& Library(bool unfold = true) {
    ScriptedMachine& m = FreshMachine();
    // The module printf.c is in lower case, so a hit on it shows that the search upper-cases the
    // line as well as the typed text.
    SetCatalogue({{"CLIB", 0x10, {"_puts", "_printf", "_sprintf"}},
                  {"printf.c", 0x100, {"_vprintf"}},
                  {"MATH", 0x200, {"_sin"}}},
                 0x300, unfold);
    return m;
}

void Type(ScriptedMachine& m, const std::string& text) {
    for (char c : text) m.keys.push_back(static_cast<uint8_t>(c));
}

std::string Text(int col, int row, int count) {
    return ScreenRow(row).substr(col, count);
}

// Reads what is left in video memory after the search has returned, so it works though the box has
// already been closed by a key. The error colour and the untitled edge tell it from other boxes at
// the same place.
bool NotFoundShown() {
    return Text(32, 9, 9) == "Not found" && AttrAt(30, 8) == AttrError &&
           CharAt(32, 8) == 0xC4;  // the title is the edge itself
}

// A key that comes only once the search has ended: a key already waiting
// would stop the search between two lines.
constexpr uint32_t kLater = 1'000'000;
void KeyLater(ScriptedMachine& m, KeyCode key) {
    // The key is captured by value because the action runs long after this function has returned.
    m.At(kLater, [key](ScriptedMachine& s) { s.keys.push_back(key); });
}
// The later key came and was read.
bool KeyTaken(const ScriptedMachine& m) {
    // An empty queue alone proves nothing, since it is also empty before the key arrives; the tick
    // count shows that its time has come.
    return m.ticks >= kLater && m.keys.empty();
}

// Queues the whole input before the prompt opens. The prompt offers the last accepted text and
// typing goes in front of it, so call this only while that text is empty.
void Search(ScriptedMachine& m, const std::string& typed) {
    Type(m, typed);
    m.keys.push_back(kKeyEnter);
    SearchFirst();
}

TEST(SearchRun, LowerCaseTextFindsCapitalsAndShowsTheWaitBox) {
    ScriptedMachine& m = Library();
    topLine = 1;
    // Any row other than 2 would do here: a hit has to put the cursor on row 2, and starting there
    // would hide a failure.
    cursorRow = 5;
    Search(m, "printf");
    EXPECT_EQ(topLine, 3u);
    EXPECT_EQ(cursorRow, 2);
    EXPECT_STREQ(searchText, "PRINTF");
    EXPECT_EQ(searchLength, 6);
    EXPECT_EQ(Text(32, 9, 12), "For 'PRINTF'");
    EXPECT_EQ(AttrAt(36, 9), AttrNormal);
    EXPECT_TRUE(m.keys.empty());
}

TEST(SearchRun, WildcardTextsFindTheLine) {
    for (const char* text : {"PR?NTF", "PRINT?", "_p?int?"}) {
        // A new state for each text matters, because a text left from the previous round would be
        // offered and joined to the typed one.
        ScriptedMachine& m = Library();
        Search(m, text);
        EXPECT_EQ(topLine, 3u) << text;
    }
}

TEST(SearchRun, HitOnTheTopLineItselfKeepsTheWindow) {
    ScriptedMachine& m = Library();
    topLine = 3;
    cursorRow = 7;
    Search(m, "printf");
    EXPECT_EQ(topLine, 3u);
    EXPECT_EQ(cursorRow, 2);
}

TEST(SearchRun, RepeatedSearchGoesOnBelowTheHitUntilNotFound) {
    ScriptedMachine& m = Library();
    Search(m, "printf");
    ASSERT_EQ(topLine, 3u);
    for (uint32_t expected : {4u, 5u, 6u}) {
        cursorRow = 9;
        SearchNext();
        EXPECT_EQ(topLine, expected);
        EXPECT_EQ(cursorRow, 2);
    }
    KeyLater(m, kKeyF5);  // whatever key closes the box is used for nothing else
    SearchNext();
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(topLine, 6u);
    EXPECT_TRUE(KeyTaken(m));
}

TEST(SearchRun, RepeatedSearchOnTheLastLineFindsItAgain) {
    ScriptedMachine& m = Library();
    Search(m, "_sin");
    ASSERT_EQ(topLine, 8u);
    ASSERT_EQ(lineCount, 8u);
    cursorRow = 4;
    SearchNext();
    EXPECT_EQ(topLine, 8u);
    EXPECT_EQ(cursorRow, 2);
    EXPECT_TRUE(m.keys.empty());
}

TEST(SearchRun, PromptOffersTheLastAcceptedTextAndEscKeepsIt) {
    ScriptedMachine& m = Library();
    m.keys = {kKeyEsc};
    SearchFirst();
    EXPECT_EQ(Text(28, 7, 20), std::string(20, ' '));  // the first prompt is empty
    EXPECT_EQ(Text(22, 7, 6), "String");

    Search(m, "printf");
    ASSERT_EQ(topLine, 3u);
    Type(m, "sin");
    m.keys.push_back(kKeyEsc);
    cursorRow = 6;
    SearchFirst();
    // The field shows the letters as typed, in lower case; Esc comes before any upper-casing or
    // storing, so the old text survives for the next SearchNext.
    EXPECT_EQ(Text(28, 7, 20), "sinPRINTF" + std::string(11, ' '));
    EXPECT_EQ(topLine, 3u);
    EXPECT_EQ(cursorRow, 6);
    EXPECT_STREQ(searchText, "PRINTF");
    SearchNext();
    EXPECT_EQ(topLine, 4u);
}

TEST(SearchRun, FieldOfBlanksIsRefusedAndEmptiesTheText) {
    ScriptedMachine& m = Library();
    Search(m, "printf");
    ASSERT_EQ(topLine, 3u);
    cursorRow = 5;
    // Six Dels remove the six letters of the offered "PRINTF", as the cursor starts on the first
    // cell.
    for (int i = 0; i < 6; ++i) m.keys.push_back(kKeyDel);
    Type(m, "  ");
    m.keys.push_back(kKeyEnter);
    // This key may wait in the queue from the start, because a refused field starts no search that
    // it could stop.
    m.keys.push_back('x');  // closes the error box
    SearchFirst();
    EXPECT_EQ(Text(32, 9, 24), std::string(kBadSearch));
    EXPECT_EQ(AttrAt(30, 8), AttrError);
    EXPECT_EQ(searchLength, 0);
    EXPECT_STREQ(searchText, "");
    EXPECT_EQ(topLine, 3u);
    EXPECT_EQ(cursorRow, 5);
    EXPECT_TRUE(m.keys.empty());

    KeyLater(m, 'q');
    // The text is now empty, and an empty text matches no line, so the search ends in the
    // not-found box.
    SearchNext();
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(topLine, 3u);
    EXPECT_TRUE(KeyTaken(m));
}

// In the short-line case "ABC" and its closing zero cover the first four characters of "XBCDEFGH",
// which leaves "EFGH" from the fifth on. If "?" accepted the zero, "ABC?EFG" would match these
// remains.
TEST(SearchRun, NotFoundInFoldedNamesOrPastAShortLine) {
    struct Case {
        const char* what;
        std::vector<ModuleSpec> modules;
        bool unfold;
        const char* text;
        uint32_t hit;  // 0: not found
    };
    const std::vector<Case> cases = {
        {"folded names", {{"CLIB", 0x10, {"_sin"}}, {"MATH", 0x20, {}}}, false, "_sin", 0},
        {"unfolded names", {{"CLIB", 0x10, {"_sin"}}, {"MATH", 0x20, {}}}, true, "_sin", 2},
        // The long line leaves "EFGH" behind the short line's end in textBuf.
        {"past a short line", {{"XBCDEFGH", 0x10, {}}, {"ABC", 0x20, {}}}, false, "ABC?EFG", 0},
        {"empty list", {}, false, "A", 0},
    };
    for (const Case& c : cases) {
        ScriptedMachine& m = FreshMachine();
        SetCatalogue(c.modules, 0x30, c.unfold);
        topLine = 1;
        cursorRow = 3;
        Type(m, c.text);
        m.keys.push_back(kKeyEnter);
        // Only a miss opens a box that needs a key; after a hit, an extra key would never be read.
        if (c.hit == 0) KeyLater(m, ' ');
        SearchFirst();
        EXPECT_EQ(NotFoundShown(), c.hit == 0) << c.what;
        EXPECT_EQ(topLine, c.hit == 0 ? 1u : c.hit) << c.what;
        EXPECT_EQ(cursorRow, c.hit == 0 ? 3 : 2) << c.what;
        EXPECT_TRUE(c.hit != 0 ? m.keys.empty() : KeyTaken(m)) << c.what;
    }
}

TEST(SearchRun, RepeatedSearchOnAnEmptyListIsNotFound) {
    ScriptedMachine& m = FreshMachine();
    SetCatalogue({}, 0, false);
    KeyLater(m, kKeyEsc);
    SearchNext();
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(topLine, 1u);
    EXPECT_TRUE(KeyTaken(m));
}

// 300 module lines; only the last one holds the text.
void LongList() {
    std::vector<ModuleSpec> modules;
    for (int i = 0; i < 299; ++i) modules.push_back({"M" + std::to_string(i), 0x10u * i, {}});
    modules.push_back({"TARGET", 0x10u * 299, {}});
    SetCatalogue(modules, 0x10u * 300, false);
    std::strcpy(searchText, "TARGET");
    searchLength = 6;
}

TEST(SearchRun, KeyStopsALongSearchWithTheWindowUnchanged) {
    FreshMachine();
    LongList();
    topLine = 1;
    cursorRow = 4;
    SearchNext();
    ASSERT_EQ(topLine, 300u);  // unstopped, the search reaches the last line

    // The first run proved that the target can be reached, so a topLine of 1 after this one is the
    // work of the key.
    ScriptedMachine& stopped = FreshMachine();
    LongList();
    topLine = 1;
    cursorRow = 4;
    // Dots in every cell make anything that the stopped search leaves on the screen visible in the
    // row comparison.
    ClearVideo('.', 0x07);
    std::vector<std::string> before;
    for (int row = 0; row < 25; ++row) before.push_back(ScreenRow(row));
    stopped.At(100, [](ScriptedMachine& s) { s.keys.push_back(kKeyUp); });
    SearchNext();
    EXPECT_EQ(topLine, 1u);
    EXPECT_EQ(cursorRow, 4);
    // The key that stops the search is used up by it and does not go on to move the cursor.
    EXPECT_TRUE(stopped.keys.empty());
    EXPECT_GE(stopped.ticks, 100u);
    EXPECT_LT(stopped.ticks, 299u);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(ScreenRow(row), before[row]) << row;
}

}  // namespace
