// The new files' own names, and which names count as one left by a run:
// only the exact pattern, so that nothing else is ever removed.
#include "pc/files/tempname.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TemporaryNames, MadeInTheFolderAndReadBack) {
    EXPECT_EQ(TemporaryFileName("", 1234, 5), ".quorel-1234-5.tmp");
    EXPECT_EQ(TemporaryFileName("out/", 4294967295ul, 1), "out/.quorel-4294967295-1.tmp");
    EXPECT_EQ(TemporaryOwner(TemporaryFileName("", 77, 3).c_str()), 77ul);
}

TEST(TemporaryNames, OnlyTheExactPatternHasAnOwner) {
    struct Case {
        const char* name;
        unsigned long owner;
    };
    const std::vector<Case> cases = {
        {".quorel-1234-5.tmp", 1234},
        {".quorel-1-1.tmp", 1},
        {".quorel-4294967295-4294967295.tmp", 4294967295ul},
        {".quorel-4294967296-1.tmp", 0},  // past any process id
        {".quorel-12345678901-1.tmp", 0},
        {".quorel-0-1.tmp", 0},
        {".quorel-01-1.tmp", 0},
        {".quorel-1-0.tmp", 0},
        {".quorel-1-01.tmp", 0},
        {".quorel--1.tmp", 0},
        {".quorel-1-.tmp", 0},
        {".quorel-1.tmp", 0},
        {".quorel-1-1.tmp~", 0},
        {".quorel-1-1.tmpx", 0},
        {".quorel-1-1.TMP", 0},
        {".quorel-1-1-1.tmp", 0},
        {".quorel-+1-1.tmp", 0},
        {".quorel- 1-1.tmp", 0},
        {".Quorel-1-1.tmp", 0},
        {"quorel-1-1.tmp", 0},
        {"x.quorel-1-1.tmp", 0},
        {".quorel-", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TemporaryOwner(c.name), c.owner) << c.name;
}

}  // namespace
