/*
 * Checks the text FormatLine makes from an entry of LineList and how PaintLine puts it on the
 * screen. FormatLine leaves its result in the shared textBuf, which PaintLine then draws on row
 * paintRow, so the two are called in that order. The globals showClass and showDetail select
 * variants of the text, and expected strings are compared byte for byte, tree branches included.
 */
#include "lines/linetext.h"

#include <gtest/gtest.h>

#include <string>

#include "lines/linelist.h"
#include "pc/scripted.h"
#include "scan/scanner.h"
#include "screen/screen.h"
#include "tests/lines/hand_catalogue.h"
#include "tests/support/state.h"

namespace {

std::string Text(uint32_t n) {
    FormatLine(n);
    return textBuf;
}

// Module 0 has three public names and two external names; module 1 only the
// placeholders; module 2 names with class prefixes.
struct LineTexts : testing::Test {
    HandCatalogue cat;
    void SetUp() override {
        FreshMachine();
        cat.Add("first.c", 0x10, {"_alpha", "_beta", "_gamma"}, {"_puts", "_exit"});
        cat.Add("empty", 0x240, {"No PUBLIC names"}, {"No EXTERN names"});
        cat.Add("@Cls@mod", 0x300, {"@Obj@run", "@run", "@A@B@C", "run@x", "@@x"}, {"@Obj@run"});
        cat.Install(0x3A0);
    }
};

TEST_F(LineTexts, EveryFormatByteForByte) {
    struct Case {
        uint16_t code;
        uint16_t module;
        uint16_t classShown;
        const char* text;
    } cases[] = {
        {0, 0, 0, "first.c"},
        {0x8000, 0, 0, " \xC3\xC4 _alpha"},
        {0x8001, 0, 0, " \xC3\xC4 _beta"},
        {0x8002, 0, 0, " \xC0\xC4 _gamma"},
        {0x4000, 0, 0, " \xC3\xC4> _puts"},
        {0x4001, 0, 0, " \xC0\xC4> _exit"},
        {0x8000, 1, 0, " \xC0\xC4 No PUBLIC names"},
        {0x4000, 1, 0, " \xC0\xC4> No EXTERN names"},
        // The class prefix: only the first, only of public names, only
        // while classes are hidden.
        {0, 2, 0, "@Cls@mod"},
        {0x8000, 2, 0, " \xC3\xC4 run"},
        {0x8001, 2, 0, " \xC3\xC4 @run"},
        {0x8002, 2, 0, " \xC3\xC4 B@C"},
        {0x8003, 2, 0, " \xC3\xC4 run@x"},
        {0x8004, 2, 0, " \xC0\xC4 x"},
        {0x4000, 2, 0, " \xC0\xC4> @Obj@run"},
        {0x8000, 2, 1, " \xC3\xC4 @Obj@run"},
        {0x8001, 2, 1, " \xC3\xC4 @run"},
        {0x8002, 2, 1, " \xC3\xC4 @A@B@C"},
        {0x4000, 2, 1, " \xC0\xC4> @Obj@run"},
    };
    // The planted entry is the list's last line, yet 0x8000 of module 0 gets the 0xC3 branch:
    // whether a name is the last comes from its index and the module's name count, not from the
    // following entry. The class prefix runs to the second @, so @@x becomes x, while @run has no
    // second @ and stays whole.
    for (const Case& c : cases) {
        LineList[6] = LineEntry{c.code, c.module};
        lineCount = 7;
        showClass = c.classShown;
        EXPECT_EQ(Text(7), c.text) << std::hex << c.code << " of module " << c.module;
    }
}

TEST_F(LineTexts, BuiltListReadsAsATree) {
    allPublics = 1;
    BuildLines();
    ASSERT_EQ(lineCount, 12u);
    EXPECT_EQ(Text(1), "first.c");
    EXPECT_EQ(Text(4), " \xC0\xC4 _gamma");
    EXPECT_EQ(Text(5), "empty");
    EXPECT_EQ(Text(6), " \xC0\xC4 No PUBLIC names");
    EXPECT_EQ(Text(7), "@Cls@mod");
}

TEST_F(LineTexts, DetailFormCarriesTheModuleSize) {
    showDetail = 1;
    BuildLines();
    // 0x240 - 0x10 = 560; 0x300 - 0x240 = 192; the last up to objEnd: 0xA0.
    EXPECT_EQ(Text(1), "first.c" + std::string(25, ' ') + "   560");
    EXPECT_EQ(Text(2), "empty" + std::string(27, ' ') + "   192");
    EXPECT_EQ(Text(3), "@Cls@mod" + std::string(24, ' ') + "   160");
}

// The name is padded to 32 characters but not cut when longer; then come a space and the size,
// right-aligned in five columns.
TEST(LineText, DetailFormWidthsAndSizes) {
    const std::string forty(40, 'N');
    struct Case {
        std::string name;
        uint32_t offset;
        uint32_t end;  // next module's offset, or objEnd for the last
        std::string text;
    } cases[] = {
        {"ABCD", 0x100, 0x330, "ABCD" + std::string(28, ' ') + " " + "  560"},
        {forty, 0x100, 0x330, forty + " " + "  560"},
        {std::string(32, 'm'), 0, 65535, std::string(32, 'm') + " 65535"},
        // 16 bits of the low halves: 0x0010 - 0xFFF0 and a module of 64 KiB.
        {"wrap", 0x1FFF0, 0x30010, "wrap" + std::string(28, ' ') + "    32"},
        {"big", 0x20, 0x10020, "big" + std::string(29, ' ') + "     0"},
    };
    for (const Case& c : cases) {
        // Each size is reached both ways. When a module follows, objEnd lies 0x40 further on, so a
        // size taken from objEnd would be off by 64.
        for (bool last : {false, true}) {
            FreshMachine();
            HandCatalogue cat;
            cat.Add(c.name, c.offset, {"p"});
            if (!last) cat.Add("next", c.end, {"q"});
            cat.Install(last ? c.end : c.end + 0x40);
            showDetail = 1;
            BuildLines();
            EXPECT_EQ(Text(1), c.text) << c.name << (last ? " as last module" : "");
        }
    }
}

TEST_F(LineTexts, PaintLineBlanksColumnsOneTo78Only) {
    ClearVideo('#', 0x07);
    cat.Add(std::string(64, 'L'), 0x400, {"p"});
    cat.Install(0x500);
    showDetail = 1;
    BuildLines();
    paintRow = 5;
    FormatLine(4);  // 64 + 6 characters, the longest text there is
    ASSERT_EQ(std::string(textBuf).size(), 70u);
    PaintLine();
    // The shorter text painted next goes over these 70 characters on the same row, so leftovers
    // would show if PaintLine did not blank the row first.
    showDetail = 0;
    FormatLine(2);
    PaintLine();

    const std::string row = ScreenRow(5);
    // Text starts in column 2: untouched # at 0, a blank at 1, five letters at 2 to 6, then 72
    // blanks up to column 78.
    EXPECT_EQ(row, "# empty" + std::string(72, ' ') + "#");
    EXPECT_EQ(AttrAt(0, 5), 0x07);
    EXPECT_EQ(AttrAt(79, 5), 0x07);
    for (int col = 1; col <= 78; ++col) EXPECT_EQ(AttrAt(col, 5), AttrNormal) << col;
    EXPECT_EQ(ScreenRow(4), std::string(80, '#'));
    EXPECT_EQ(ScreenRow(6), std::string(80, '#'));
}

}  // namespace
