// Libraries made by a real librarian: their catalogues match the counts the
// README of their folder gives (one table row a library: file, bytes,
// modules, public entries), and the trace walks them from header to end
// record.
#include <gtest/gtest.h>

#include <cctype>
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
    std::string file;  // empty: the README names no library
    unsigned long bytes = 0, modules = 0, publics = 0;
    std::string unread;  // a row whose counts cannot be read
};

// The README's table rows of the form "| file.lib | bytes | modules | public
// entries | notes |"; one empty row when there are none (no README).
std::vector<SharedLib> ReadmeRows() {
    std::vector<SharedLib> rows;
    std::istringstream lines(ReadFileBytes(std::string(QUOREL_SHARED_LIBS) + "/README.md"));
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
        SharedLib lib;
        lib.file = cells[1];
        try {
            lib.bytes = std::stoul(cells[2]);
            lib.modules = std::stoul(cells[3]);
            lib.publics = std::stoul(cells[4]);
        } catch (const std::exception&) {
            lib.unread = line;
        }
        rows.push_back(lib);
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}

}  // namespace

class SharedLibrary : public testing::TestWithParam<SharedLib> {};

TEST_P(SharedLibrary, MatchesItsReadmeCounts) {
    const SharedLib& lib = GetParam();
    const std::string dir = QUOREL_SHARED_LIBS;
    if (lib.file.empty()) GTEST_SKIP() << "no library rows in " << dir << "/README.md";
    ASSERT_EQ(lib.unread, "") << "README row without counts";
    const std::string path = dir + "/" + lib.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "shared library missing: " << path;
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

INSTANTIATE_TEST_SUITE_P(Scan, SharedLibrary, testing::ValuesIn(ReadmeRows()), [](const auto& p) {
    std::string n = p.param.file.substr(0, p.param.file.find('.'));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n.empty() ? std::string("none") : n;
});
