/*
 * Checks how BuildLines and RebuildLines turn a catalogue of modules into LineList, a flat table
 * of module lines with the unfolded name lines beneath them. Tests reset the globals with
 * FreshMachine, usually install a hand-made catalogue, set the modes or the per-module flags, and
 * compare the list and the flags with expected values. BuildLines derives the flags from the
 * modes, while RebuildLines works from the flags already there. The later tests push the counters
 * and the name counts against the table's 12288 entries.
 */
#include "lines/linelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pc/scripted.h"
#include "tests/lines/hand_catalogue.h"
#include "tests/support/state.h"

namespace {

using Lines = std::vector<std::pair<uint16_t, uint16_t>>;  // {code, module}

// A code of 0 is a module line; 0x8000 plus an index is a public name of that module, and 0x4000
// plus an index an external one.
Lines CurrentLines() {
    Lines lines;
    for (uint32_t n = 0; n < lineCount; ++n)
        lines.emplace_back(LineList[n].code, LineList[n].module);
    return lines;
}

std::vector<std::pair<int, int>> Flags() {
    std::vector<std::pair<int, int>> flags;
    for (uint16_t m = 0; m < objCount; ++m) flags.emplace_back(obj[m]->pubShown, obj[m]->extShown);
    return flags;
}

// Three modules with 2, 1 and 1 public names and one external name each.
struct ThreeModules : testing::Test {
    HandCatalogue cat;
    void SetUp() override {
        FreshMachine();
        cat.Add("A", 0x10, {"a1", "a2"}, {"xa"});
        cat.Add("B", 0x40, {"b1"}, {"xb"});
        cat.Add("C", 0x80, {"c1"}, {"xc"});
        cat.Install(0xA0);
    }
};

TEST_F(ThreeModules, BothModesOffListModuleLinesOnly) {
    BuildLines();
    EXPECT_EQ(CurrentLines(), (Lines{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
}

TEST_F(ThreeModules, AllPublicsGivesSevenLines) {
    allPublics = 1;
    BuildLines();
    EXPECT_EQ(CurrentLines(),
              (Lines{{0, 0}, {0x8000, 0}, {0x8001, 0}, {0, 1}, {0x8000, 1}, {0, 2}, {0x8000, 2}}));
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}}));
}

TEST_F(ThreeModules, AllExternsListsExternalNames) {
    obj[1]->pubShown = 1;  // an earlier unfold by Enter gives way to the mode
    allExterns = 1;
    BuildLines();
    EXPECT_EQ(CurrentLines(),
              (Lines{{0, 0}, {0x4000, 0}, {0, 1}, {0x4000, 1}, {0, 2}, {0x4000, 2}}));
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {0, 1}}));
}

TEST_F(ThreeModules, BuildWithModesOffResetsFlagsForLaterRebuild) {
    allPublics = 1;
    BuildLines();
    // Module 2 now differs from the others, so the zeros expected below need BuildLines to clear
    // public and external flags alike.
    obj[2]->pubShown = 0;
    obj[2]->extShown = 1;
    allPublics = 0;
    BuildLines();
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
    RebuildLines();
    EXPECT_EQ(CurrentLines(), (Lines{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(ThreeModules, RebuildFollowsEachModulesFlags) {
    BuildLines();
    obj[1]->pubShown = 1;
    RebuildLines();
    EXPECT_EQ(CurrentLines(), (Lines{{0, 0}, {0, 1}, {0x8000, 1}, {0, 2}}));

    obj[0]->extShown = 1;
    RebuildLines();
    EXPECT_EQ(CurrentLines(), (Lines{{0, 0}, {0x4000, 0}, {0, 1}, {0x8000, 1}, {0, 2}}));
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {0, 0}}));
}

TEST(LineList, EmptyCatalogueGivesNoLines) {
    FreshMachine();
    HandCatalogue cat;
    cat.Install(0);
    // With no modules to append, BuildLines still has to write lineCount itself; this stale 5
    // would show if it did not.
    lineCount = 5;
    allPublics = 1;
    BuildLines();
    EXPECT_EQ(lineCount, 0u);
    RebuildLines();
    EXPECT_EQ(lineCount, 0u);
}

// BuildLines, capturing what it prints and the exit code it ends with (-1:
// it returned).
std::pair<std::string, int> BuildCaptured() {
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        BuildLines();
    } catch (const ProgramEnded& end) {
        code = end.code;
    }
    // Pushes text still in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    return {testing::internal::GetCapturedStdout(), code};
}

// The capacity test on the counters alone: a failing test stops before any
// module record is read, so the table may stay empty.
TEST(LineList, CapacityTestOnCounters) {
    struct Case {
        uint16_t modules;
        uint16_t publics;
        bool fails;
    } cases[] = {
        {0, 12287, false}, {0, 12288, true},     {12288, 0, true}, {6144, 6144, true},
        {1, 65535, true},  {65535, 65535, true}, {12287, 1, true}, {12000, 288, true},
    };
    // Modules and publics are added together and fail from 12288 on. The sum needs more than 16
    // bits: 1 + 65535 would wrap to 0 and pass. The one passing case has no modules, because a
    // build that passes goes on to the module records.
    for (const Case& c : cases) {
        FreshMachine();
        objCount = c.modules;
        pubTotal = c.publics;
        if (c.fails) {
            const auto [out, code] = BuildCaptured();
            EXPECT_EQ(out, "Too many lines for view\n") << c.modules << " + " << c.publics;
            EXPECT_EQ(code, 1) << c.modules << " + " << c.publics;
        } else {
            const auto [out, code] = BuildCaptured();
            EXPECT_EQ(out, "");
            EXPECT_EQ(code, -1);
        }
    }
}

// 4096 modules with 8191 public entries, and one public more.
HandCatalogue& BoundaryCatalogue(bool oneMore) {
    // Static because a reference to it is returned; the assignment below drops the modules added
    // by an earlier call.
    static HandCatalogue cat;
    cat = HandCatalogue{};
    // 4095 modules with two publics and a last one with one give 8191; with the 4096 modules that
    // is 12287, the largest sum that passes. With oneMore the last module has two as well.
    for (int m = 0; m < 4096; ++m)
        cat.AddCounted("M" + std::to_string(m), m * 0x20u, m == 4095 && !oneMore ? 1 : 2);
    return cat;
}

TEST(LineList, FullestListThatPassesIsBuiltWhole) {
    FreshMachine();
    BoundaryCatalogue(false).Install(4096 * 0x20u);
    ASSERT_EQ(pubTotal + objCount, 12287);
    allPublics = 1;
    const auto [out, code] = BuildCaptured();
    EXPECT_EQ(code, -1);
    EXPECT_EQ(out, "");
    ASSERT_EQ(lineCount, 12287u);
    // The 4095 modules before the last take three lines each, so its module line is at 4095 * 3 =
    // 12285 and its single public name at 12286.
    EXPECT_EQ(LineList[12285].code, 0);
    EXPECT_EQ(LineList[12285].module, 4095);
    EXPECT_EQ(LineList[12286].code, 0x8000);
}

TEST(LineList, OneLineMoreEndsEvenWithModulesFolded) {
    FreshMachine();
    BoundaryCatalogue(true).Install(4096 * 0x20u);
    ASSERT_EQ(pubTotal + objCount, 12288);
    // No mode is on, so the list would need just 4096 lines, yet the program ends: the test counts
    // public names whether or not they are unfolded.
    const auto [out, code] = BuildCaptured();
    EXPECT_EQ(out, "Too many lines for view\n");
    EXPECT_EQ(code, 1);
}

TEST_F(ThreeModules, RebuildThatFailsTheTestChangesNothing) {
    BuildLines();
    obj[1]->pubShown = 1;
    RebuildLines();
    const Lines before = CurrentLines();
    obj[1]->pubShown = 0;
    obj[2]->extShown = 1;
    // Only the counter is raised; 12288 + 3 modules fails the test. RebuildLines then returns
    // without ending the program, and the list keeps module 1 unfolded while the new flags stay as
    // set.
    pubTotal = 12288;
    RebuildLines();
    EXPECT_EQ(CurrentLines(), before);
    EXPECT_EQ(Flags(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 1}}));
}

// Every module line is there once, in order, each followed by the whole
// name list its flags unfold, and nothing else.
void ExpectListAgreesWithFlags() {
    // A fatal assertion leaves only this helper, not the calling test; it stops the walk before an
    // index past lineCount is used.
    ASSERT_LE(lineCount, kLineListSize);
    uint32_t n = 0;
    for (uint16_t m = 0; m < objCount; ++m) {
        ASSERT_LT(n, lineCount);
        ASSERT_EQ(LineList[n].code, 0) << "module " << m;
        ASSERT_EQ(LineList[n].module, m);
        ++n;
        const OBJ& o = *obj[m];
        ASSERT_FALSE(o.pubShown && o.extShown) << "module " << m;
        const uint16_t kind = o.pubShown ? 0x8000 : 0x4000;
        const uint16_t count = o.pubShown ? o.pubCount : o.extShown ? o.extCount : 0;
        for (uint16_t i = 0; i < count; ++i, ++n) {
            ASSERT_LT(n, lineCount);
            ASSERT_EQ(LineList[n].code, kind + i) << "module " << m;
            ASSERT_EQ(LineList[n].module, m);
        }
    }
    EXPECT_EQ(n, lineCount);
}

// Names the capacity test does not count: external names, and public names
// past a pubTotal that has wrapped. A module whose names would not leave room
// for the module lines after it stays folded; the others unfold.
TEST(LineList, NamesBeyondTheTestStayWithinTheTable) {
    struct Case {
        const char* what;
        std::vector<uint16_t> names;  // per module
        bool publics;
        uint32_t lines;
        std::vector<uint16_t> folded;
    };
    std::vector<uint16_t> past11;
    for (uint16_t m = 11; m < 65; ++m) past11.push_back(m);
    // A module unfolded with 1024 names takes 1025 lines. Eleven take 11275, leaving 1013: room
    // for a module line with 1012 names, but not with 1024. In the second case module 11 gives one
    // line and module 12 gives six.
    Case cases[] = {
        {"externals fill the table exactly",
         {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1012},
         false,
         12288,
         {}},
        {"externals overflow; a smaller module after still fits",
         {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 5},
         false,
         11 * 1025 + 1 + 6,
         {11}},
        {"publics past a wrapped total", std::vector<uint16_t>(65, 1024), true, 11 * 1025 + 54,
         past11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshMachine();
        HandCatalogue cat;
        // Just one kind is large; the other gets a single name per module. The external cases
        // therefore count few publics (12 + 12 modules = 24 for the first), and in the public case
        // 65 * 1024 = 66560 wraps to 1024, so the capacity test passes each time.
        for (size_t m = 0; m < c.names.size(); ++m)
            cat.AddCounted("M" + std::to_string(m), m * 0x1000u, c.publics ? c.names[m] : 1,
                           c.publics ? 1 : c.names[m]);
        cat.Install(c.names.size() * 0x1000u);
        (c.publics ? allPublics : allExterns) = 1;
        const auto [out, code] = BuildCaptured();
        EXPECT_EQ(code, -1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(lineCount, c.lines);
        ExpectListAgreesWithFlags();
        for (uint16_t m : c.folded) EXPECT_EQ(obj[m]->extShown + obj[m]->pubShown, 0) << m;
        EXPECT_EQ(linesLeftOut, c.folded.empty() ? 0 : 1);
    }
}

// Unfolding one module by Enter next to others' external names: when its
// names do not fit, it stays folded and the rest of the list is kept.
TEST(LineList, RebuildKeepsWithinTheTable) {
    FreshMachine();
    HandCatalogue cat;
    for (int m = 0; m < 12; ++m) cat.AddCounted("M" + std::to_string(m), m * 0x1000u, 1, 1024);
    cat.Install(12 * 0x1000u);
    BuildLines();
    for (uint16_t m = 0; m < 11; ++m) obj[m]->extShown = 1;
    RebuildLines();
    EXPECT_EQ(lineCount, 11u * 1025 + 1);

    EXPECT_EQ(linesLeftOut, 0);

    // Module 11 would bring the list to 12 * 1025 = 12300 lines, over 12288, so RebuildLines
    // clears its flag and sets linesLeftOut.
    obj[11]->extShown = 1;
    RebuildLines();
    EXPECT_EQ(lineCount, 11u * 1025 + 1);
    EXPECT_EQ(obj[11]->extShown, 0);
    EXPECT_EQ(linesLeftOut, 1);
    ExpectListAgreesWithFlags();

    obj[11]->pubShown = 1;  // its one public name still fits
    RebuildLines();
    EXPECT_EQ(lineCount, 11u * 1025 + 2);
    EXPECT_EQ(obj[11]->pubShown, 1);
    EXPECT_EQ(linesLeftOut, 0);

    obj[5]->extShown = 0;  // room made by folding another module
    obj[11]->pubShown = 0;
    obj[11]->extShown = 1;
    RebuildLines();
    // Module 5 gives up 1024 lines and module 11 takes them, so the total is again 11276.
    EXPECT_EQ(lineCount, 11u * 1025 + 1);
    EXPECT_EQ(obj[11]->extShown, 1);
    ExpectListAgreesWithFlags();
}

}  // namespace
