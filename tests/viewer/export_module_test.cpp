// F4: the export file's name and the bytes copied, for every kind of line
// under the cursor and for modules of 64 KB and more.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lines/linelist.h"
#include "pc/keys/keys.h"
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
// The path goes into libraryPath so that OverwriteLibrary can later reach the same file while
// libFile still holds it open. A failed ASSERT here leaves only this helper; the calling test
// carries on.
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

// A module runs up to the start of the next one, so the fill between them belongs to it; the last
// module runs to objEnd.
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
        // A name Windows can create, on every host: no device, no * ? |, no
        // hidden file for a name that ends in a folder separator.
        {"con.c", "con_c.obj"},
        {"NUL", "NUL_.obj"},
        {"a*b?c|d", "a_b_c_d.obj"},
        {"src\\", "_.obj"},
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
    // Three module lines and five publics, unfolded: 1 FIRST, 2 _a, 3 _bb, 4 SECOND, 5 _ccc, 6
    // LAST, 7 _d, 8 _e. The line numbers in the cases below count on this order.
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
        // Several cases export to the same name. Removing the earlier file avoids the overwrite
        // question, for which no key is scripted, and keeps an old export from passing as the new
        // one.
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
    // Without fill after FIRST the comparison with zeros below would hold for an empty string and
    // prove nothing.
    ASSERT_LT(firstModule.size(), first.size());
    EXPECT_EQ(first.substr(firstModule.size()),
              std::string(first.size() - firstModule.size(), '\0'));
    EXPECT_EQ(ReadFileBytes(out + "/LAST.obj"), OmfModule("LAST", {"_d", "_e"}));
}

TEST(ExportModule, ModulesOf64KAndMoreAreCopiedWhole) {
    FreshMachine();
    // Sizes that overflow a 16-bit count once and twice: 70000 would wrap to 4464 and 140000 to
    // 8928. HUGE also starts beyond 65536, so its offset needs more than 16 bits as well.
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
    // EXPECT_TRUE on the comparison prints just the size on failure, where EXPECT_EQ would dump
    // both strings.
    EXPECT_TRUE(big == Extent(lib, 0)) << big.size() << " bytes";
    EXPECT_TRUE(huge == Extent(lib, 1)) << huge.size() << " bytes";
    // Checks the bytes against the module as built, not only against the extent taken from the
    // catalogue. It can be equal because the last module has no fill.
    EXPECT_TRUE(huge == OmfModule("HUGE", {"_huge"}, 140000));
}

// Writes `bytes` over the library file in place, from `at`, and cuts it at
// `length` (npos: keeps its length).
void OverwriteLibrary(uint32_t at, const std::string& bytes,
                      std::size_t length = std::string::npos) {
    // Mode "r+b" changes bytes in place and keeps the rest; "wb" would empty the file first.
    FILE* f = std::fopen(libraryPath.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The cut comes after fclose, which has flushed the written bytes. With empty `bytes` this is
    // the only change made.
    if (length != std::string::npos) std::filesystem::resize_file(libraryPath, length);
}

// The library changed between the scan and F4: cut short, or overwritten in
// place so that the module's extent no longer holds the module. With an old
// export at the name and the answer y, the old file stays and the error box
// says why; a library that still holds the module gives the module.
TEST(ExportModule, LibraryChangedAfterTheScan) {
    const Library lib = MakeLibrary({{"ONE", 0, {"_one"}}, {"TWO", 0, {"_two"}}});
    const uint32_t one = lib.modules[0].offset, two = lib.modules[1].offset;
    // One past ONE's last byte. Its MODEND record takes the last five bytes, so oneEnd - 5 is the
    // record type and oneEnd - 4 the low byte of its length; the cases below patch these two
    // places.
    const uint32_t oneEnd = one + static_cast<uint32_t>(OmfModule("ONE", {"_one"}).size());
    ASSERT_LT(oneEnd, two);  // ONE is followed by fill
    // The longer first module moves everything behind it, so the place where the catalogue has TWO
    // no longer holds the start of a module.
    const std::string other =
        MakeLibrary({{"A_MUCH_LONGER_NAME", 0, {"_one", "_two", "_three"}}, {"B", 0, {}}}).bytes;
    // The module number counts from 0 while cursor lines count from 1, hence the + 1 where the
    // cursor is set.
    struct Case {
        const char* what;
        uint16_t module;               // 0: ONE, 1: TWO (the last)
        std::function<void()> change;  // done to the library after the scan
        const char* error;             // nullptr: the export is written
    };
    // A cut is refused even when it takes only the last fill byte (two - 1) and leaves all of
    // ONE's records: the whole extent must still be there. Changes that keep the length are judged
    // by content: the header byte, the MODEND's type and length, and zeros in the fill.
    const std::vector<Case> cases = {
        {"unchanged", 0, [] {}, nullptr},
        {"unchanged, the last module", 1, [] {}, nullptr},
        {"rewritten in place with the same bytes", 0, [&] { OverwriteLibrary(0, lib.bytes); },
         nullptr},
        {"its MODEND made the 32-bit form", 0, [&] { OverwriteLibrary(oneEnd - 5, "\x8B"); },
         nullptr},
        {"cut inside the module", 1, [&] { OverwriteLibrary(0, "", two + 10); },
         "Library shrank: not written"},
        {"cut before the module", 1, [&] { OverwriteLibrary(0, "", two - 4); },
         "Library shrank: not written"},
        {"cut to nothing", 0, [&] { OverwriteLibrary(0, "", 0); }, "Library shrank: not written"},
        {"cut in the fill after the module", 0, [&] { OverwriteLibrary(0, "", two - 1); },
         "Library shrank: not written"},
        {"another library written over it", 1, [&] { OverwriteLibrary(0, other); },
         "Module damaged: not written"},
        {"the module header byte changed", 0, [&] { OverwriteLibrary(one, "\x82"); },
         "Module damaged: not written"},
        {"its MODEND changed to a comment", 0, [&] { OverwriteLibrary(oneEnd - 5, "\x88"); },
         "Module damaged: not written"},
        {"its MODEND's length made longer than the extent", 0,
         [&] { OverwriteLibrary(oneEnd - 4, "\x40"); }, "Module damaged: not written"},
        {"a byte of the fill set", 0, [&] { OverwriteLibrary(two - 1, "\x01"); },
         "Module damaged: not written"},
        {"the last module's MODEND cut off", 1, [&] { OverwriteLibrary(lib.objEnd - 5, "\xA0"); },
         "Module damaged: not written"},
    };
    for (const Case& c : cases) {
        ScriptedMachine& m = FreshMachine();
        OpenLibraryFile(lib, false);
        // The change must follow OpenLibraryFile, so that the catalogue still holds the offsets of
        // the old contents.
        c.change();
        const std::string out = TempDir("export-changed");
        InDirectory here(out);
        const std::string file = c.module == 0 ? "ONE.obj" : "TWO.obj";
        WriteFileBytes(file, "old contents");
        // Y answers the question about the old file and Esc closes the error box. A successful
        // export reads only the first, so the number of keys left tells the two outcomes apart.
        m.keys = {kKeyY, kKeyEsc};
        CursorOn(c.module + 1u);
        ExportModule();
        // Holds for failures too: no partial or temporary file may stay beside the old one.
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{file}) << c.what;
        if (c.error == nullptr) {
            EXPECT_EQ(m.keys.size(), 1u) << c.what;  // no error box
            std::string expected = Extent(lib, c.module);
            // The case is picked by the text of its label, so rewording "32-bit" there would drop
            // this patch. The index is the MODEND type's place counted from the start of ONE.
            if (std::string(c.what).find("32-bit") != std::string::npos)
                expected[oneEnd - 5 - one] = '\x8B';
            EXPECT_EQ(ReadFileBytes(file), expected) << c.what;
        } else {
            EXPECT_TRUE(m.keys.empty()) << c.what;
            EXPECT_EQ(ErrorBoxLine(), c.error) << c.what;
            EXPECT_EQ(ReadFileBytes(file), "old contents") << c.what;
        }
        // The stream is closed before the next case writes the library anew, and the null keeps
        // the closed one from being used again.
        std::fclose(libFile);
        libFile = nullptr;
    }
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
    // The unread key shows that neither a question nor an error box came up.
    EXPECT_EQ(m.keys.size(), 1u);
}

}  // namespace
