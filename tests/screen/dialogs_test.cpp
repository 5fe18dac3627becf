// Dialog boxes: their frames, texts and places, and the error box's wait for
// one key straight from the BIOS.
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/keys/keys.h"
#include "pc/text/codepage.h"
#include "screen/screen.h"
#include "tests/screen/video_fixture.h"
#include "tests/support/state.h"

namespace {

void PutExpected(Screen& screen, int col, int row, uint8_t attr, const char* text) {
    for (; *text != 0; ++text, ++col) SetCell(screen, col, row, uint8_t(*text), attr);
}

// A 31 x 3 box at (col, row) over `screen`, built cell by cell.
Screen ExpectedBox(Screen screen, int col, int row, uint8_t attr, const char* title,
                   const char* line, const char* footer) {
    for (int c = 0; c < 31; ++c) {
        const bool first = c == 0, last = c == 30;
        SetCell(screen, col + c, row, first ? 0xDA : last ? 0xBF : 0xC4, attr);
        SetCell(screen, col + c, row + 1, first || last ? 0xB3 : ' ', attr);
        SetCell(screen, col + c, row + 2, first ? 0xC0 : last ? 0xD9 : 0xC4, attr);
    }
    PutExpected(screen, col + 2, row, attr, title);
    PutExpected(screen, col + 2, row + 1, attr, line);
    PutExpected(screen, col + 2, row + 2, attr, footer);
    return screen;
}

TEST(DialogBox, FrameAndTextsInTheirPlaces) {
    struct Case {
        const char* name;
        uint8_t col, row, attr;
        const char* title;
        const char* line;
        const char* footer;
    } const cases[] = {
        {"error place", 30, 8, AttrError, " T ", "inner text", " F "},
        {"top left", 0, 0, AttrPopup, " Title ", "x", " Footer "},
        // A title of the edge's own character shows no title; an empty
        // footer leaves the bottom edge plain.
        {"not-found form", 30, 8, AttrError, "\xC4", "Not found", ""},
        {"all texts empty", 40, 20, AttrNormal, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const Screen background = PaintBackground();
        DialogBox(c.col, c.row, c.attr, c.title, c.line, c.footer);
        EXPECT_TRUE(
            ScreenIs(ExpectedBox(background, c.col, c.row, c.attr, c.title, c.line, c.footer)));
    }
    // The corners of the box at (30, 8).
    FreshMachine();
    DialogBox(30, 8, AttrError, "", "", "");
    EXPECT_EQ(CharAt(30, 8), 0xDA);
    EXPECT_EQ(CharAt(60, 8), 0xBF);
    EXPECT_EQ(CharAt(30, 10), 0xC0);
    EXPECT_EQ(CharAt(60, 10), 0xD9);
}

TEST(DialogBox, FixedBoxes) {
    FreshMachine();
    Screen background = PaintBackground();
    SearchBox("String", " ?=[any char] ");
    EXPECT_TRUE(ScreenIs(
        ExpectedBox(background, 20, 6, AttrPopup, " Search ", "String", " ?=[any char] ")));

    background = PaintBackground();
    WaitBox();
    EXPECT_TRUE(
        ScreenIs(ExpectedBox(background, 30, 8, AttrPopup, " Wait ", "For", " Esc Cancel ")));
}

TEST(ErrorBox, KeyAlreadyWaitingClosesItAtOnce) {
    ScriptedMachine& m = FreshMachine();
    m.keys = {0x1559, kKeyEnter};  // 'Y', then Enter stays for the caller
    const Screen background = PaintBackground();
    EXPECT_EQ(ErrorBox("File exist. Write over ?"), 0x1559);
    EXPECT_TRUE(ScreenIs(
        ExpectedBox(background, 30, 8, AttrError, " Error ", "File exist. Write over ?", " Esc ")));
    EXPECT_EQ(m.keys.size(), 1u);
    // The wait went to the BIOS alone: no mouse poll, no clock moved.
    EXPECT_TRUE(m.mouseCalls.empty());
    EXPECT_EQ(m.ticks, 0u);
}

TEST(ErrorBox, WaitsForAKey) {
    ScriptedMachine& m = FreshMachine();
    EXPECT_THROW(ErrorBox("message"), ScriptStalled);
    m.At(500, [](ScriptedMachine& machine) { machine.keys.push_back(kKeyEsc); });
    EXPECT_EQ(ErrorBox("message"), kKeyEsc);
    EXPECT_EQ(m.ticks, 500u);
}

TEST(BadSearchBox, ShowsTheMessageInCodePage866AndReturnsTheKey) {
    ScriptedMachine& m = FreshMachine();
    m.keys = {kKeySpace};
    EXPECT_EQ(BadSearchBox(), kKeySpace);
    static constexpr Cp866 kMessage(u8"Неверный аргумент поиска");
    const std::string row = ScreenRow(9);
    EXPECT_EQ(row.substr(32, std::strlen(kMessage)), std::string(kMessage));
    EXPECT_EQ(uint8_t(row[32]), 0x8D);  // capital En
    EXPECT_EQ(AttrAt(32, 9), AttrError);
    EXPECT_EQ(ScreenRow(8).substr(32, 7), " Error ");
}

}  // namespace
