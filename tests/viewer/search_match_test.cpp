// The search's text handling: the match window, "?" and case, the trim of
// the accepted field, and the line editor's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "tests/support/state.h"
#include "viewer/search.h"

namespace {

// Writes the search globals directly, so neither the prompt nor its upper-casing takes part.
// Clearing first removes the tail of a longer earlier text. The copy has no bound of its own: the
// text must fit searchText with room for a closing zero.
void SetSearch(const std::string& text) {
    std::memset(searchText, 0, sizeof searchText);
    std::memcpy(searchText, text.data(), text.size());
    searchLength = static_cast<uint16_t>(text.size());
}

struct MatchCase {
    const char* what;
    std::string search;
    std::string line;  // upper-cased, as the search hands it over
    bool found;
};

TEST(SearchMatchLine, WindowWildcardsAndEnd) {
    const std::string x60(60, 'X');
    const std::vector<MatchCase> cases = {
        {"plain", "PRINTF", " \xC3\xC4 _PRINTF", true},
        {"? inside", "PR?NTF", " \xC3\xC4 _PRINTF", true},
        {"? last", "PRINT?", " \xC3\xC4 _PRINTF", true},
        {"? first", "?PRINTF", " \xC3\xC4 _PRINTF", true},
        {"only ?", "???", "AB", false},
        {"past the end", "PRINT?", " \xC3\xC4 _PRINT", false},
        {"whole line", "_PRINT", "_PRINT", true},
        {"ends on column 63", "ABC", x60 + "ABC", true},
        {"ends on column 64", "ABC", x60 + "XABC", false},
        {"? on column 64", "AB?", x60 + "XABC", false},
        {"empty text", "", "ANYTHING", false},
        {"Cyrillic is not folded", "\x8F", "\xAF", false},
        {"Cyrillic matches itself", "\xAF\xE0", " \xC0\xC4 \xAF\xE0", true},
        {"tree marks match", "\xC0\xC4 _", " \xC0\xC4 _PRINTF", true},
    };
    for (const MatchCase& c : cases) {
        // MatchLine takes just the line and reads the wanted text from the globals, so they must
        // be set before the call.
        SetSearch(c.search);
        EXPECT_EQ(MatchLine(c.line.c_str()), c.found) << c.what;
    }
}

TEST(SearchTrim, TrailingBlanksGoOthersStay) {
    struct Case {
        std::string field;  // the 20 cells
        std::string text;
    };
    const std::vector<Case> cases = {
        {"PRINTF              ", "PRINTF"},
        {"  A B               ", "  A B"},
        {"                    ", ""},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"\xAF\xE0\xA8                 ", "\xAF\xE0\xA8"},  // bytes above 127 are no blanks
        {"                   \xE0", "                   \xE0"},
    };
    for (const Case& c : cases) {
        // The 21st byte stays zero under the 20 copied cells, so a field without trailing blanks
        // still ends as a string.
        char buffer[21] = {};
        std::memcpy(buffer, c.field.data(), 20);
        TrimSearch(buffer);
        EXPECT_EQ(std::string(buffer), c.text) << '"' << c.field << '"';
    }
}

std::vector<KeyCode> Typed(const std::string& text) {
    std::vector<KeyCode> keys;
    // The cast keeps a character above 127 from being sign-extended into a different key code.
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

// Takes the left list by value and appends to that copy, so a chain of + keeps the order in which
// the keys are pressed.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<KeyCode> Times(int n, KeyCode key) {
    // Parentheses ask for n copies of the key; braces would ask for a list of two elements.
    return std::vector<KeyCode>(n, key);
}

std::string Field() {
    std::string cells;
    // Columns 28 to 47 of row 7 are the cells that the tests pass to EditLine as position and
    // width.
    for (int c = 28; c < 48; ++c) cells += static_cast<char>(CharAt(c, 7));
    return cells;
}

std::string Padded(const std::string& text) {
    // The subtraction is unsigned, so the text may have at most 20 characters.
    return text + std::string(20 - text.size(), ' ');
}

// Enter returns 0 and leaves 20 cells padded with blanks plus a zero; trimming is a separate step.
// The cursor starts on the first cell and typing inserts. Three Rights and a Left put it on the C
// of "ABC", so X gives "ABXC". On the last cell it can go no further, so a 21st letter overwrites
// the 20th.
TEST(SearchEditLine, KeyTable) {
    struct Case {
        const char* what;
        std::string before;
        uint8_t startBlank;
        std::vector<KeyCode> keys;  // Enter is added
        std::string field;
    };
    const std::vector<Case> cases = {
        {"typing", "", 0, Typed("abc"), Padded("abc")},
        {"inserts before the text", "ABC", 0, Typed("X"), Padded("XABC")},
        {"insert after Right", "ACD", 0, Times(1, kKeyRight) + Typed("B"), Padded("ABCD")},
        {"the 21st replaces the 20th", "", 0, Typed("ABCDEFGHIJKLMNOPQRSTU"),
         "ABCDEFGHIJKLMNOPQRSU"},
        {"insert drops the last cell", "ABCDEFGHIJKLMNOPQRST", 0, Typed("-"),
         "-ABCDEFGHIJKLMNOPQRS"},
        {"Backspace on the first cell", "ABC", 0, Times(1, kKeyBackspace), Padded("ABC")},
        {"Backspace after Right", "ABC", 0, Times(1, kKeyRight) + Times(1, kKeyBackspace),
         Padded("BC")},
        {"Left on the first cell", "ABC", 0, Times(1, kKeyLeft) + Typed("X"), Padded("XABC")},
        {"Right stops on the last cell", "ABC", 0, Times(25, kKeyRight) + Typed("Z"),
         "ABC                Z"},
        {"Left after Right", "ABC", 0, Times(3, kKeyRight) + Times(1, kKeyLeft) + Typed("X"),
         Padded("ABXC")},
        {"Del under the cursor", "ABC", 0, Times(1, kKeyDel), Padded("BC")},
        {"Del on the last cell", "ABCDEFGHIJKLMNOPQRST", 0,
         Times(19, kKeyRight) + Times(1, kKeyDel), "ABCDEFGHIJKLMNOPQRS "},
        {"Home End Tab Insert", "ABC", 0,
         std::vector<KeyCode>{kKeyHome, kKeyEnd, kKeyTab, kKeyIns} + Typed("X"), Padded("XABC")},
        {"control codes", "ABC", 0, std::vector<KeyCode>{0x0E0E, 0x0F00 | 7, kKeyCtrlEnter},
         Padded("ABC")},
        {"start blank", "OLD", 1, Typed("N"), Padded("N")},
    };
    for (const Case& c : cases) {
        ScriptedMachine& m = FreshMachine();
        for (KeyCode k : c.keys + Times(1, kKeyEnter)) m.keys.push_back(k);
        char buffer[21] = {};
        std::memcpy(buffer, c.before.data(), c.before.size());
        EXPECT_EQ(EditLine(buffer, 28, 7, 0x700A, 20, c.startBlank), 0) << c.what;
        // The explicit length compares all 20 cells, so a zero left among them would fail the
        // test.
        EXPECT_EQ(std::string(buffer, 20), c.field) << c.what;
        EXPECT_EQ(buffer[20], 0) << c.what;
        EXPECT_EQ(Field(), c.field) << c.what;
        // After Enter the cursor's cell must be back in the low attribute byte as well.
        for (int col = 28; col < 48; ++col) EXPECT_EQ(AttrAt(col, 7), 0x0A) << c.what;
    }
}

TEST(SearchEditLine, EscKeepsTheBuffer) {
    ScriptedMachine& m = FreshMachine();
    m.keys = {'x', 'y', kKeyEsc};
    char buffer[21] = "OLD";
    EXPECT_EQ(EditLine(buffer, 28, 7, 0x700A, 20, 0), kKeyEsc);
    // After Esc the caller's text is neither edited nor padded with blanks.
    EXPECT_STREQ(buffer, "OLD");
}

TEST(SearchEditLine, CursorCellInTheHighAttribute) {
    ScriptedMachine& m = FreshMachine();
    m.keys = {'A', 'B', kKeyRight};
    char buffer[21] = "CD";
    // No closing key is queued, so the script stalls inside EditLine and the exception leaves the
    // screen as it stood in mid-edit. A and B move the cursor to cell 2 and Right to cell 3, which
    // is column 28 + 3 = 31.
    EXPECT_THROW(EditLine(buffer, 28, 7, 0x700A, 20, 0), ScriptStalled);
    EXPECT_EQ(Field(), Padded("ABCD"));
    for (int col = 28; col < 48; ++col) EXPECT_EQ(AttrAt(col, 7), col == 31 ? 0x70 : 0x0A) << col;
}

}  // namespace
