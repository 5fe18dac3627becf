// F9: the report's file name from argument 1 and its lines, as shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lines/linetext.h"
#include "pc/scripted.h"
#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "viewer/export.h"

namespace {

// Checks the report in two halves: the name ReportName derives from argument 1, and the bytes
// WriteReport puts under that name. The writing tests hand the catalogue to SetCatalogue, which
// fills the scanner's globals and builds the line list, so no library file is read. libPath and
// the current directory must be set before WriteReport, since together they decide where the
// report lands. The offsets matter too: a module's size runs to the next module's offset, and the
// last one's to the end passed as 0x500.
const std::vector<ModuleSpec> kModules = {
    {"CLIB", 0x10, {"_puts", "@Obj@run", "_printf"}},
    {"printf.c", 0x240, {}},
    {"MATH", 0x470, {"_sin"}},
};

// The report lands beside the library: the file name is cut at its first
// dot, a folder's dots stay.
TEST(WriteReport, NamedAfterArgumentOneCutAtTheFirstDotOfItsFileName) {
    struct Case {
        const char* argument;
        const char* report;
    };
    // A name without a dot is kept whole, and one that starts with its dot leaves nothing before
    // ".rep". On systems where a backslash is an ordinary character, the first dot of
    // "C:\Users\john.doe\MATH.LIB" is the one after "john", so everything behind it goes.
    const std::vector<Case> cases = {
        {"MATH.LIB", "MATH.rep"},
        {"MATH", "MATH.rep"},
        {"MATH.OLD.LIB", "MATH.rep"},
        {"examples/sample.lib", "examples/sample.rep"},
        {"/home/john.doe/MATH.LIB", "/home/john.doe/MATH.rep"},
        {"my libs 2.0/x.lib", "my libs 2.0/x.rep"},
        {"../LIB/MATH.LIB", "../LIB/MATH.rep"},
        {"old.dir/MATH", "old.dir/MATH.rep"},
        {"./.lib", "./.rep"},
#ifdef _WIN32
        {"C:\\Users\\john.doe\\MATH.LIB", "C:\\Users\\john.doe\\MATH.rep"},
        {"my libs 2.0\\x.lib", "my libs 2.0\\x.rep"},
        {"..\\LIB\\MATH.LIB", "..\\LIB\\MATH.rep"},
        {"C:\\OLD.DIR\\MATH", "C:\\OLD.DIR\\MATH.rep"},
        {"C:MATH.LIB", "C:MATH.rep"},
        {"a.b\\c.d/e.f", "a.b\\c.d/e.rep"},
#else
        // Here a backslash is part of a name; on Windows it parts folders.
        {"C:\\Users\\john.doe\\MATH.LIB", "C:\\Users\\john.rep"},
        {"..\\MATH.LIB", ".rep"},
        {"a.b\\c.d/e.f", "a.b\\c.d/e.rep"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(ReportName(c.argument), c.report) << c.argument;
}

// F9 writes the report under that name, beside a library in a dotted folder.
TEST(WriteReport, WrittenBesideTheLibrary) {
    for (const char* folder : {"", "lib.2.0/"}) {
        FreshMachine();
        SetCatalogue(kModules, 0x500, false);
        const std::string out = TempDir("report-name");
        InDirectory here(out);
        // The library itself is never written here, so its folder has to be made for the report to
        // land in.
        if (*folder != 0) std::filesystem::create_directory("lib.2.0");
        const std::string argument = std::string(folder) + "MATH.LIB";
        libPath = argument.c_str();
        WriteReport();
        const std::string report = std::string(folder) + "MATH.rep";
        EXPECT_EQ(ReadFileBytes(report), "CLIB\r\nprintf.c\r\nMATH\r\n") << folder;
        // FilesIn doesn't descend into folders: in the dotted case the folder must be the sole
        // entry, which shows that no report strayed into the current directory.
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{*folder != 0 ? "lib.2.0" : "MATH.rep"});
    }
}

TEST(WriteReport, EveryLineAsTheListShowsIt) {
    struct Case {
        const char* what;
        bool unfold;
        uint8_t detail;
        uint16_t klass;
        std::string report;
    };
    const std::string pad28(28, ' ');
    // Sizes come from the offsets: 0x240 - 0x10 and 0x470 - 0x240 are both 560, and 0x500 - 0x470
    // is 144. Names are padded to 32 columns, then the size is right-aligned in six. The last
    // public of a module gets \xC0 instead of \xC3, as does the lone "No PUBLIC names" entry.
    const std::vector<Case> cases = {
        {"folded", false, 0, 0, "CLIB\r\nprintf.c\r\nMATH\r\n"},
        {"detail", false, 1, 0,
         "CLIB" + pad28 + "   560\r\nprintf.c" + std::string(24, ' ') + "   560\r\nMATH" + pad28 +
             "   144\r\n"},
        {"unfolded", true, 0, 0,
         "CLIB\r\n \xC3\xC4 _puts\r\n \xC3\xC4 run\r\n \xC0\xC4 _printf\r\n"
         "printf.c\r\n \xC0\xC4 No PUBLIC names\r\n"
         "MATH\r\n \xC0\xC4 _sin\r\n"},
        {"unfolded with classes", true, 0, 1,
         "CLIB\r\n \xC3\xC4 _puts\r\n \xC3\xC4 @Obj@run\r\n \xC0\xC4 _printf\r\n"
         "printf.c\r\n \xC0\xC4 No PUBLIC names\r\n"
         "MATH\r\n \xC0\xC4 _sin\r\n"},
    };
    for (const Case& c : cases) {
        FreshMachine();
        SetCatalogue(kModules, 0x500, c.unfold);
        // Set after SetCatalogue has built the list: both switches act on the text of a line, not
        // on which lines exist.
        showDetail = c.detail;
        showClass = c.klass;
        libPath = "MATH.LIB";
        const std::string out = TempDir("report-lines");
        InDirectory here(out);
        WriteReport();
        EXPECT_EQ(ReadFileBytes("MATH.rep"), c.report) << c.what;
    }
}

TEST(WriteReport, EmptyListGivesAnEmptyFile) {
    FreshMachine();
    SetCatalogue({}, 0, true);
    libPath = "EMPTY.LIB";
    const std::string out = TempDir("report-empty");
    InDirectory here(out);
    WriteReport();
    // The name is checked apart from the content, so that an empty report still has to exist as a
    // file.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"EMPTY.rep"});
    EXPECT_EQ(ReadFileBytes("EMPTY.rep"), "");
}

}  // namespace
