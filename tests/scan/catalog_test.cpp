// The module catalogue: lists, placeholders, totals, module sizes, name
// limits and every failure path of the catalogue's allocations.
#include "scan/catalog.h"

#include <gtest/gtest.h>

#include "scan/scanner.h"
#include "tests/scan/scan_fixture.h"
#include "tools/omf/omf_writer.h"
#include "tools/omf/recipe.h"

using namespace omf;

TEST(Catalog, PublicsFromTwoRecordsInFileOrderWithExternPlaceholder) {
    const std::string bytes =
        Theadr("M") + Pubdef({{"_a"}, {"_b"}}) + Pubdef({{"_c"}}, 0, 0, 0x40) + Modend();
    Scan(bytes, kExterns);
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(Publics(0), (std::vector<std::string>{"_a", "_b", "_c"}));
    EXPECT_EQ(Externs(0), std::vector<std::string>{"No EXTERN names"});
    EXPECT_EQ(pubTotal, 3);
    // The placeholder counts as a name: the module has no externals, yet the total is 1.
    EXPECT_EQ(extTotal, 1);
    EXPECT_EQ(obj[0]->pubShown, 0);
    EXPECT_EQ(obj[0]->extShown, 0);
}

// Without kExterns the external side gets no placeholder either: the list stays null and the total
// 0. The public side still gets its own placeholder.
TEST(Catalog, WithoutOptionEExternalNamesAreNotCollected) {
    Scan(Theadr("M") + Extdef({"_x", "_y"}) + Modend());
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(obj[0]->extCount, 0);
    EXPECT_EQ(obj[0]->extList, nullptr);
    EXPECT_EQ(extTotal, 0);
    EXPECT_EQ(Publics(0), std::vector<std::string>{"No PUBLIC names"});
}

// The size expected for module A, which either has module B behind it or is the last in the
// library.
struct SizeCase {
    const char* label;
    bool last;
    uint32_t size;
};

class ModuleSize : public testing::TestWithParam<SizeCase> {};

// THEADR at 0x10, MODEND at 0x1F8 with length 2, fill up to 0x200.
TEST_P(ModuleSize, CoversTheFillExceptForTheLastModule) {
    std::string bytes = LibHeader(16, 0, 1) + Theadr("A");
    // The comment text is sized so that MODEND lands on 0x1F8; the 6 are the bytes a COMENT record
    // has besides its text. After the header and THEADR there are 0x16 bytes, so the text is 0x1F8
    // - 0x16 - 6 = 0x1DC long.
    bytes += Coment(0, std::string(0x1F8 - bytes.size() - 6, 'c')) + Modend();
    bytes.resize(0x200, '\0');
    if (!GetParam().last) bytes += Theadr("B") + Modend();
    bytes += LibEnd(static_cast<uint32_t>(bytes.size()));
    Scan(bytes);
    ASSERT_EQ(objCount, GetParam().last ? 1 : 2);
    EXPECT_EQ(obj[0]->offset, 0x10u);
    // With B behind it, A ends where B starts: 0x200 - 0x10 = 0x1F0. As the last module it ends
    // with its MODEND record, 5 bytes from 0x1F8: 0x1FD - 0x10 = 0x1ED, without the 3 bytes of
    // fill.
    EXPECT_EQ(ModuleEnd(0) - obj[0]->offset, GetParam().size);
    if (GetParam().last) {
        EXPECT_EQ(objEnd, 0x1FDu);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalog, ModuleSize,
                         testing::Values(SizeCase{"followed", false, 0x1F0},
                                         SizeCase{"last", true, 0x1ED}),
                         ByLabel());

// The externs flag chooses which kind of name is generated, so both limits go through the same
// test body.
struct LimitCase {
    const char* label;
    bool externs;
    int count;
    const char* message;  // empty: accepted
};

class NameLimit : public testing::TestWithParam<LimitCase> {};

// All names in one record, so the 1025th stands with the 1000th.
TEST_P(NameLimit, AcceptsAnd1024RejectsMore) {
    const LimitCase c = GetParam();
    std::vector<std::string> names;
    std::vector<Public> publics;
    for (int i = 0; i < c.count; ++i) {
        names.push_back("N" + std::to_string(i));
        publics.push_back({names.back()});
    }
    const std::string bytes =
        Theadr("BIG") + (c.externs ? Extdef(names) : Pubdef(publics)) + Modend();
    const ScanRun run = Scan(bytes, kExterns);
    EXPECT_EQ(run.out, c.message);
    // Too many names are fatal, exit code 1, so there is no finished catalogue to look at.
    if (*c.message != 0) {
        EXPECT_EQ(run.exitCode, 1);
        return;
    }
    ASSERT_EQ(objCount, 1);
    const auto got = c.externs ? Externs(0) : Publics(0);
    ASSERT_EQ(got.size(), 1024u);
    EXPECT_EQ(got[1023], "N1023");
}

INSTANTIATE_TEST_SUITE_P(
    Catalog, NameLimit,
    testing::Values(LimitCase{"publics1024", false, 1024, ""},
                    LimitCase{"publics1025", false, 1025, "OBJ contain more than 1024 PUBLIC's\n"},
                    LimitCase{"externs1024", true, 1024, ""},
                    LimitCase{"externs1025", true, 1025, "OBJ contain more than 1024 EXTERN's\n"}),
    ByLabel());

TEST(Catalog, CountersWrapWithOneMessageEachAndCountOn) {
    // 64 modules of 1024 publics and 1024 externals make 65536 of each.
    auto modules = GeneratedModules(64, 1024, 1024);
    // The 65536 names of each kind bring both totals back to 0, and this module's single public
    // and external make them 1. That shows the counting goes on after the message.
    modules.push_back({"LAST", {"_p"}, {"_x"}});
    const ScanRun run = Scan(BuildLibrary(modules).bytes, kExterns);
    // Here -1 marks a scan that ran to its end, against 1 for one that stopped with a fatal
    // message.
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.out, "Public counter overflow\nExtern counter overflow\n");
    EXPECT_EQ(objCount, 65);
    EXPECT_EQ(pubTotal, 1);
    EXPECT_EQ(extTotal, 1);
}

struct MemoryCase {
    const char* label;
    // Number of the one allocation that fails, counted from 1 in the order given here. Module one
    // has a single public and a single external, so each step takes exactly one allocation;
    // another name in it would shift the numbers.
    uint32_t failAt;  // allocations: OBJ, name, extern, public, public list, extern list
    std::string out;
    int exitCode;
};

class NoMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(NoMemory, EachAllocationHasItsFailurePath) {
    const MemoryCase c = GetParam();
    // The control character 0x07 in the first name has to appear as '?' in the messages, hence
    // 'M?X' in the expected texts.
    const Library lib = BuildLibrary({{"M\x07X", {"_p"}, {"_x"}}, {"N", {"_q"}, {}}});
    std::string out = c.out;
    const std::string offsetMark = "@MODEND@";
    // The offset is known only once the library is built, so the case table carries a mark for it.
    // MODEND takes 5 bytes, so it starts 5 before the module's end. Cases without the mark keep
    // their text as it is.
    if (const auto at = out.find(offsetMark); at != std::string::npos)
        out.replace(at, offsetMark.size(), std::to_string(lib.ends[0] - 5));
    const ScanRun run = Scan(lib.bytes, kExterns, "i", 0, c.failAt);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.exitCode == -1) {
        // The module is left out without a trace; the next one is stored.
        ASSERT_EQ(objCount, 1);
        EXPECT_STREQ(obj[0]->name, "N");
        EXPECT_EQ(obj[0]->offset, lib.offsets[1]);
        EXPECT_EQ(pubTotal, 1);
        // Module N has no externals; the 1 is its placeholder, and nothing of the first module's
        // _x is counted.
        EXPECT_EQ(extTotal, 1);
    }
}

// Failures 1 and 2 ask the question, and the answer "i" lets the scan go on. Failures 3 to 6 ask
// nothing and end the run with code 1.
INSTANTIATE_TEST_SUITE_P(
    Catalog, NoMemory,
    testing::Values(
        MemoryCase{"record", 1, "\nNo memory for next .obj. (I)gnore or (E)xit ?", -1},
        MemoryCase{"nameCopy", 2, "\nNo memory for next .obj. (I)gnore or (E)xit ?", -1},
        MemoryCase{"externCopy", 3, "ExtName not farmalloc()ed\n", 1},
        MemoryCase{"publicCopy", 4, "PubName not farmalloc()ed\n", 1},
        MemoryCase{"publicList", 5, "No memory for PUBLIC list\nmodule 'M?X'\n", 1},
        MemoryCase{"externList", 6,
                   "No memory for EXTERN list (total 1)\nfile offset @MODEND@\nmodule 'M?X'\n", 1}),
    ByLabel());

// The same first failure as in the "record" case, but answered with "e": the run ends with code 1
// instead of going on to the next module.
TEST(Catalog, FailedRecordAnsweredEEnds) {
    const ScanRun run = Scan(ModuleBytes({"M", {}, {}}), 0, "e", 0, 1);
    EXPECT_EQ(run.out, "\nNo memory for next .obj. (I)gnore or (E)xit ?");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(Catalog, OneAnswerIServesBothQuestions) {
    // The first module's record cannot be had (I); the second is stored and
    // fills the table; the third is then left out without a question.
    const Library lib = BuildLibrary({{"M1", {}, {}}, {"M2", {}, {}}, {"M3", {}, {}}});
    // The last two arguments limit the table to one module and make the first allocation fail. The
    // question must appear in the output once, although two modules are left out.
    const ScanRun run = Scan(lib.bytes, 0, "i\n", 1, 1);
    EXPECT_EQ(run.out, "\nNo memory for next .obj. (I)gnore or (E)xit ?");
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(objCount, 1);
    EXPECT_STREQ(obj[0]->name, "M2");
}
