// Libraries made by a real librarian: their catalogues match the counts
// their README gives, and the trace walks them from header to end record.
#include <gtest/gtest.h>

#include <filesystem>

#include "scan/catalog.h"
#include "scan/scanner.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/run.h"

struct SharedLib {
    const char* file;
    uint16_t modules;
    uint16_t publics;
};

class SharedLibrary : public testing::TestWithParam<SharedLib> {};

TEST_P(SharedLibrary, MatchesItsReadmeCounts) {
    const std::string path = std::string(QUOREL_SHARED_LIBS) + "/" + GetParam().file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "shared library missing: " << path;
    const ScanRun run = Scan(ReadFileBytes(path), kTrace);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(objCount, GetParam().modules);
    EXPECT_EQ(pubTotal, GetParam().publics);
    // The trace runs from the header at 0 to the library end record, in
    // rising offsets, with one THEADR line per module.
    ASSERT_EQ(run.out.rfind("00000000 F0 ", 0), 0u) << run.out.substr(0, 40);
    std::size_t theadrs = 0;
    unsigned long last = 0;
    std::string lastLine;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        lastLine = run.out.substr(at, end - at);
        const unsigned long pos = std::stoul(lastLine.substr(0, 8), nullptr, 16);
        EXPECT_TRUE(at == 0 || pos > last) << lastLine;
        last = pos;
        if (lastLine.substr(9, 2) == "80") ++theadrs;
        at = end + 1;
    }
    EXPECT_EQ(lastLine.substr(9, 2), "F1");
    EXPECT_EQ(theadrs, GetParam().modules);
    EXPECT_NE(dictOffset, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scan, SharedLibrary,
                         testing::Values(SharedLib{"maths.lib", 140, 237},
                                         SharedLib{"emu87.lib", 3, 14},
                                         SharedLib{"commdlg.lib", 26, 26}),
                         [](const auto& p) {
                             std::string n = p.param.file;
                             return n.substr(0, n.find('.'));
                         });
