// The bundled sample library is what mklib makes of its recipe, and the
// recipe reader rejects what it cannot read.
#include <gtest/gtest.h>

#include <stdexcept>

#include "scan/catalog.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/run.h"
#include "tools/omf/recipe.h"

TEST(Sample, LibraryIsWhatTheRecipeMakes) {
    const std::string dir = std::string(QUOREL_SOURCE_DIR) + "/examples/";
    const omf::Recipe recipe = omf::ParseRecipe(ReadFileBytes(dir + "sample.txt"));
    const std::string made = omf::BuildLibrary(recipe.modules, recipe.pageSize).bytes;
    const std::string committed = ReadFileBytes(dir + "sample.lib");
    ASSERT_FALSE(committed.empty());
    // Comparing inside EXPECT_TRUE keeps two binary libraries out of the failure message, which
    // gives the command to run instead.
    EXPECT_TRUE(made == committed) << "run: mklib examples/sample.txt examples/sample.lib";

    Scan(committed, kExterns);
    ASSERT_EQ(objCount, recipe.modules.size());
    EXPECT_STREQ(obj[0]->name, "C:\\SRC\\PRINTF.C");
    // The scanner keeps at most 64 characters of a name, so the recipe's longer name is cut the
    // same way before comparing.
    EXPECT_EQ(std::string(obj[objCount - 1]->name), recipe.modules.back().name.substr(0, 64));
}

TEST(Sample, RecipeLinesThatCannotBeRead) {
    // Among these, a public name and the two 32-bit flags come before any module line, and
    // generate has two numbers where the test below gives three.
    for (const char* text : {"public _x\n", "module A\nfrobnicate\n", "page 17\n", "page x\n",
                             "generate 3 2\n", "modend32\n", "pubdef32\n"})
        EXPECT_THROW(omf::ParseRecipe(text), std::runtime_error) << text;
}

TEST(Sample, GenerateMakesDistinctModules) {
    const omf::Recipe r = omf::ParseRecipe("page 512\nmodule FIRST\ngenerate 3 2 1\n");
    EXPECT_EQ(r.pageSize, 512);
    // FIRST plus the three generated modules make 4; index 3 is the last generated one, with 2
    // publics and 1 extern.
    ASSERT_EQ(r.modules.size(), 4u);
    EXPECT_EQ(r.modules[3].publics.size(), 2u);
    EXPECT_EQ(r.modules[3].externs.size(), 1u);
    EXPECT_NE(r.modules[1].publics[0], r.modules[2].publics[0]);
}

TEST(Sample, RecipeAsksForThe32BitFormsModuleByModule) {
    // A flag belongs to the module line above it. C follows B's modend32 and must come out with
    // neither flag.
    const omf::Recipe r =
        omf::ParseRecipe("module A\npubdef32\npublic _a\nmodule B\nmodend32\nmodule C\n");
    ASSERT_EQ(r.modules.size(), 3u);
    EXPECT_TRUE(r.modules[0].pubdef32 && !r.modules[0].modend32);
    EXPECT_TRUE(!r.modules[1].pubdef32 && r.modules[1].modend32);
    EXPECT_TRUE(!r.modules[2].pubdef32 && !r.modules[2].modend32);
    EXPECT_EQ(r.modules[0].publics, std::vector<std::string>{"_a"});
}
