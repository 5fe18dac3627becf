// Libraries made by a real librarian: their catalogues match the counts the
// README of their folder gives (one table row a library: file, bytes,
// modules, public entries), and the trace walks them from header to end
// record.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scan/catalog.h"
#include "scan/scanner.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/run.h"

namespace {

struct SharedLib {
    std::string file;
    unsigned long bytes, modules, publics;
};

// The README's table rows of the form "| file.lib | bytes | modules | public
// entries | notes |".
std::vector<SharedLib> ReadmeRows(const std::string& readme) {
    std::vector<SharedLib> rows;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(" \r");
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        // The first cell is the text before the leading '|'.
        if (cells.size() < 5 || !cells[0].empty() || cells[1].size() < 5 ||
            cells[1].substr(cells[1].size() - 4) != ".lib")
            continue;
        try {
            rows.push_back(
                {cells[1], std::stoul(cells[2]), std::stoul(cells[3]), std::stoul(cells[4])});
        } catch (const std::exception&) {
            ADD_FAILURE() << "README row without counts: " << line;
        }
    }
    return rows;
}

}  // namespace

TEST(SharedLibraries, MatchTheirReadmeCounts) {
    const std::string dir = QUOREL_SHARED_LIBS;
    const std::string readme = ReadFileBytes(dir + "/README.md");
    if (readme.empty()) GTEST_SKIP() << "no README.md in " << dir;
    const std::vector<SharedLib> rows = ReadmeRows(readme);
    ASSERT_FALSE(rows.empty()) << "no library rows in " << dir << "/README.md";
    std::vector<std::string> missing;
    for (const SharedLib& lib : rows) {
        SCOPED_TRACE(lib.file);
        const std::string path = dir + "/" + lib.file;
        if (!std::filesystem::exists(path)) {
            missing.push_back(lib.file);
            continue;
        }
        const std::string bytes = ReadFileBytes(path);
        EXPECT_EQ(bytes.size(), lib.bytes);
        const ScanRun run = Scan(bytes, kTrace);
        EXPECT_EQ(run.exitCode, -1);
        EXPECT_EQ(objCount, lib.modules);
        EXPECT_EQ(pubTotal, lib.publics);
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
        EXPECT_EQ(theadrs, lib.modules);
        EXPECT_NE(dictOffset, 0u);
    }
    if (missing.size() == rows.size())
        GTEST_SKIP() << "none of the README's libraries is in " << dir;
    for (const std::string& file : missing)
        std::printf("note: %s is in the README but not in %s\n", file.c_str(), dir.c_str());
}
