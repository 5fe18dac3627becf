// F4: the export file's name and the bytes copied, for every kind of line
// under the cursor and for modules of 64 KB and more.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lines/linelist.h"
#include "pc/scripted.h"
#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "viewer/export.h"
#include "viewer/viewer.h"

namespace {

// Writes the library outside the output directory and opens it as the scan would.
std::string libraryPath;
void OpenLibraryFile(const Library& lib, bool unfold) {
    const std::string path = libraryPath = TempDir("export-lib") + "/TEST.LIB";
    WriteFileBytes(path, lib.bytes);
    libFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(libFile, nullptr);
    SetCatalogue(lib.modules, lib.objEnd, unfold);
}

void CursorOn(uint32_t line) {
    topLine = 1;
    cursorRow = static_cast<uint16_t>(line + 1);
}

std::string Extent(const Library& lib, std::size_t m) {
    const uint32_t start = lib.modules[m].offset;
    const uint32_t end = m + 1 < lib.modules.size() ? lib.modules[m + 1].offset : lib.objEnd;
    return lib.bytes.substr(start, end - start);
}

TEST(ExportModule, FileNamedAfterTheModuleInTheCurrentDirectory) {
    struct Case {
        const char* module;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"printf.c", "printf_c.obj"},
        {"PRINTF", "PRINTF.obj"},
        {"C:\\SRC\\PRINTF.C", "PRINTF_C.obj"},
        {"src/io.x.c", "io_x_c.obj"},
        {"A:B.C", "B_C.obj"},
        {"lib\\sub/x:y.z", "y_z.obj"},
        // Control bytes go the way of '.'; code page 866 letters stay.
        {"A\x1B[2J", "A_[2J.obj"},
        {"BEL\x07\ttab", "BEL__tab.obj"},
        {"DEL\x7F.c", "DEL__c.obj"},
        {"\x01\x1F", "__.obj"},
        {"\x8F\xE0\xA8\xAC\xA5\xE0", "\x8F\xE0\xA8\xAC\xA5\xE0.obj"},
    };
    for (const Case& c : cases) {
        FreshMachine();
        const Library lib = MakeLibrary({{c.module, 0, {"_f"}}, {"NEXT", 0, {}}});
        OpenLibraryFile(lib, false);
        const std::string out = TempDir("export-out");
        InDirectory here(out);
        CursorOn(1);
        ExportModule();
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{c.file}) << c.module;
        EXPECT_EQ(ReadFileBytes(out + "/" + c.file), Extent(lib, 0)) << c.module;
    }
}

TEST(ExportModule, ModuleOfAnyLineWithFillOrMODEND) {
    FreshMachine();
    const Library lib = MakeLibrary(
        {{"FIRST", 0, {"_a", "_bb"}}, {"SECOND", 0, {"_ccc"}}, {"LAST", 0, {"_d", "_e"}}});
    OpenLibraryFile(lib, true);
    ASSERT_EQ(lineCount, 8u);
    const std::string out = TempDir("export-any");
    InDirectory here(out);
    struct Case {
        uint32_t line;
        std::size_t module;
        const char* file;
    };
    const std::vector<Case> cases = {
        {1, 0, "FIRST.obj"},  {3, 0, "FIRST.obj"}, {5, 1, "SECOND.obj"},
        {4, 1, "SECOND.obj"}, {8, 2, "LAST.obj"},  {6, 2, "LAST.obj"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out + "/" + c.file);
        CursorOn(c.line);
        ExportModule();
        const std::string bytes = ReadFileBytes(out + "/" + c.file);
        EXPECT_EQ(bytes, Extent(lib, c.module)) << "line " << c.line;
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x80) << "line " << c.line;
    }
    // Every module but the last ends in the fill before the next one; the last
    // ends with its MODEND's checksum.
    const std::string first = ReadFileBytes(out + "/FIRST.obj");
    const std::string firstModule = OmfModule("FIRST", {"_a", "_bb"});
    ASSERT_LT(firstModule.size(), first.size());
    EXPECT_EQ(first.substr(firstModule.size()),
              std::string(first.size() - firstModule.size(), '\0'));
    EXPECT_EQ(ReadFileBytes(out + "/LAST.obj"), OmfModule("LAST", {"_d", "_e"}));
}

TEST(ExportModule, ModulesOf64KAndMoreAreCopiedWhole) {
    FreshMachine();
    const Library lib =
        MakeLibrary({{"BIG", 0, {"_big"}}, {"HUGE", 0, {"_huge"}}}, {70000, 140000});
    OpenLibraryFile(lib, false);
    const std::string out = TempDir("export-big");
    InDirectory here(out);
    CursorOn(1);
    ExportModule();
    CursorOn(2);
    ExportModule();
    const std::string big = ReadFileBytes(out + "/BIG.obj");
    const std::string huge = ReadFileBytes(out + "/HUGE.obj");
    EXPECT_GT(big.size(), 65536u);
    EXPECT_GT(huge.size(), 131072u);
    EXPECT_TRUE(big == Extent(lib, 0)) << big.size() << " bytes";
    EXPECT_TRUE(huge == Extent(lib, 1)) << huge.size() << " bytes";
    EXPECT_TRUE(huge == OmfModule("HUGE", {"_huge"}, 140000));
}

TEST(ExportModule, LibraryCutShortAfterTheScanGivesOnlyItsBytes) {
    FreshMachine();
    const Library lib = MakeLibrary({{"ONE", 0, {"_one"}}, {"TWO", 0, {"_two"}}});
    OpenLibraryFile(lib, false);
    const uint32_t cut = lib.modules[1].offset + 10;
    std::filesystem::resize_file(libraryPath, cut);
    const std::string out = TempDir("export-cut");
    InDirectory here(out);
    CursorOn(2);
    ExportModule();
    EXPECT_EQ(ReadFileBytes(out + "/TWO.obj"), lib.bytes.substr(lib.modules[1].offset, 10));
}

TEST(ExportModule, CursorRowWithoutALineDoesNothing) {
    ScriptedMachine& m = FreshMachine();
    const Library lib = MakeLibrary({{"ONE", 0, {}}, {"TWO", 0, {}}});
    OpenLibraryFile(lib, false);
    const std::string out = TempDir("export-none");
    InDirectory here(out);
    m.keys = {'y'};
    CursorOn(3);
    ExportModule();
    EXPECT_TRUE(FilesIn(out).empty());
    EXPECT_EQ(m.keys.size(), 1u);
}

}  // namespace
