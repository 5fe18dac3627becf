// Whether a module's extent, as read at the time of an export, still holds
// the module: a table of extents built with the OMF writer, each also fed in
// pieces of every size; and every module of the real libraries.
#include "scan/modulefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "scan/catalog.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/run.h"
#include "tools/omf/omf_writer.h"

namespace {
using namespace omf;

bool WholeInPieces(const std::string& bytes, std::size_t piece) {
    ModuleWalk walk;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        WalkModule(walk, reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                   std::min(piece, bytes.size() - at));
    return WholeModule(walk);
}

// The export file name is one that every host can create, alike on each.
TEST(ExportName, OneThatEveryHostCanCreate) {
    struct Case {
        const char* module;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"printf.c", "printf_c.obj"},
        {"C:\\SRC\\PRINTF.C", "PRINTF_C.obj"},
        {"\x8F\xE0\xA8\xAC", "\x8F\xE0\xA8\xAC.obj"},
        // Characters Windows does not allow in a name.
        {"a*b?c|d", "a_b_c_d.obj"},
        {"<x>\"y\"", "_x__y_.obj"},
        // Windows devices, in any case, with an extension or spaces after them.
        {"CON", "CON_.obj"},
        {"nul", "nul_.obj"},
        {"Prn.c", "Prn_c.obj"},
        {"AUX.H", "AUX_H.obj"},
        {"com1", "com1_.obj"},
        {"LPT9", "LPT9_.obj"},
        {"CON  ", "CON  _.obj"},
        {"src\\nul", "nul_.obj"},
        {"COM0", "COM0.obj"},
        {"COM10", "COM10.obj"},
        {"CONSOLE", "CONSOLE.obj"},
        {"XCON", "XCON.obj"},
        // Nothing after the folder part.
        {"", "_.obj"},
        {"src/", "_.obj"},
        {"C:\\SRC\\", "_.obj"},
        {"A:", "_.obj"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportName(c.module), c.file) << c.module;
}

TEST(ModuleExtent, WholeOnlyFromItsHeaderToItsEndAndTheZeroFill) {
    const std::string body = Theadr("M") + Pubdef({{"_f"}}) + Ledata(1, 0, "code");
    const std::string module = body + Modend();
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"a module", module, true},
        {"a module with the 32-bit end", body + Modend32(), true},
        {"a module and its fill", module + std::string(13, '\0'), true},
        {"a module and a page of fill", module + std::string(500, '\0'), true},
        {"a module whose end's checksum is 0", body + RawRecord(kModend, 2, std::string(2, '\0')),
         true},
        {"nothing", "", false},
        {"no module end", body, false},
        {"the end cut off", module.substr(0, module.size() - 1), false},
        {"only the end's header", body + module.substr(body.size(), 3), false},
        {"not a module header first", Coment(0, "x") + module, false},
        {"fill first", std::string(16, '\0') + module, false},
        {"a fill byte set", module + std::string(5, '\0') + "\x01" + std::string(4, '\0'), false},
        {"a record after the end", module + Coment(0, "x"), false},
        {"a second module after the end", module + module, false},
        {"the end's length past the extent", body + RawRecord(kModend, 40, std::string(2, '\0')),
         false},
        {"a library end in place of the module end", body + Record(kLibEnd, std::string(5, '\0')),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            IsWholeModule(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
            c.whole)
            << c.what;
        // The same answer whatever the pieces the bytes come in.
        for (std::size_t piece : {1, 2, 3, 7, 64})
            EXPECT_EQ(WholeInPieces(c.bytes, piece), c.whole) << c.what << ", pieces of " << piece;
    }
}

// The real libraries beside the project, sorted by name; one empty name
// when there are none, so that the test says they are missing.
std::vector<std::string> RealLibraries() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QUOREL_SHARED_LIBS, error))
        if (entry.path().extension() == ".lib") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");
    return names;
}

// A real librarian's output: every module's extent, fill included, is whole.
// One library a test, each scanned in a process of its own.
class RealLibrary : public testing::TestWithParam<std::string> {};

TEST_P(RealLibrary, EveryModuleIsWhole) {
    if (GetParam().empty()) GTEST_SKIP() << "no real libraries in " << QUOREL_SHARED_LIBS;
    const std::string path = std::string(QUOREL_SHARED_LIBS) + "/" + GetParam();
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(Scan(bytes).exitCode, -1) << path;
    ASSERT_GT(objCount, 0u) << path;
    for (uint16_t m = 0; m < objCount; ++m) {
        const uint32_t start = obj[m]->offset;
        EXPECT_TRUE(IsWholeModule(reinterpret_cast<const unsigned char*>(bytes.data()) + start,
                                  ModuleEnd(m) - start))
            << path << " module " << obj[m]->name;
    }
}

INSTANTIATE_TEST_SUITE_P(ModuleExtent, RealLibrary, testing::ValuesIn(RealLibraries()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string name = p.param.empty() ? "none" : p.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
