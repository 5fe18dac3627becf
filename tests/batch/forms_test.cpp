// The batch forms run in-process as a script runs them: what each writes on
// standard output and standard error, its exit code, and the limits that
// hold without a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "pc/conout.h"
#include "pc/scripted.h"
#include "tests/batch/batch_run.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "tools/omf/omf_writer.h"
#include "tools/omf/recipe.h"

namespace {

// Standard input from now on: the given bytes, then its end.
// A file of its own each time: the last one is still open as standard input,
// and Windows empties no folder that holds an open file.
void FeedStdin(const std::string& text) {
    static const std::string dir = TempDir("batch-stdin");
    static int fed = 0;
    const std::string path = dir + "/answers" + std::to_string(++fed);
    WriteFileBytes(path, text);
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
}

// Three modules: a class prefix, a CP866 name, externals and a module with none.
const std::vector<omf::Module> kModules = {
    {"C:\\SRC\\PRINTF.C", {"_printf", "@Obj@run"}, {"_putc", "_stdout"}},
    {"\x8C\xA0\xE2", {"_sin"}, {}},
    {"EMPTY", {}, {"_x"}},
};

TEST(BatchList, TheReportsLinesWithEveryModuleUnfolded) {
    const omf::Library lib = omf::BuildLibrary(kModules);
    const std::string path = WriteLibrary(lib.bytes);
    struct Case {
        std::vector<std::string> options;
        std::string want;
    };
    const std::string printfSize = std::to_string(lib.offsets[1] - lib.offsets[0]);
    const std::vector<Case> cases = {
        {{"--list"},
         "C:\\SRC\\PRINTF.C\n \xC3\xC4 _printf\n \xC0\xC4 run\n\x8C\xA0\xE2\n \xC0\xC4 _sin\n"
         "EMPTY\n \xC0\xC4 No PUBLIC names\n"},
        {{"--list", "--externs"},
         "C:\\SRC\\PRINTF.C\n \xC3\xC4> _putc\n \xC0\xC4> _stdout\n\x8C\xA0\xE2\n"
         " \xC0\xC4> No EXTERN names\nEMPTY\n \xC0\xC4> _x\n"},
        {{"--sizes", "--list"},
         "C:\\SRC\\PRINTF.C" + std::string(32 - 15, ' ') + " " +
             std::string(5 - printfSize.size(), ' ') + printfSize +
             "\n \xC3\xC4 _printf\n \xC0\xC4 run\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(path);
        const BatchRun r = RunForm(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, c.want.size()), c.want) << testing::PrintToString(c.options);
    }
}

TEST(BatchList, InUtf8TheScreensGlyphs) {
    const std::string path = WriteLibrary(omf::BuildLibrary({{"\x8C\x01", {"_a"}, {}}}).bytes);
    FreshMachine();
    testing::internal::CaptureStderr();
    std::vector<std::string> storage{"quorel", "--list", path};
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    // RunInProcess resets the output form; this run keeps UTF-8.
    RunResult r;
    testing::internal::CaptureStdout();
    try {
        ConsoleSetUtf8(true);
        StartUp(static_cast<int>(argv.size()), argv.data());
    } catch (const ProgramEnded& end) {
        r.exitCode = end.code;
    }
    r.out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "М☺\n └─ _a\n");
}

TEST(BatchList, TheViewersLineTableDoesNotBindIt) {
    // 2000 modules of 6 publics: 14000 lines, more than the viewer's 12288.
    const omf::Library lib = omf::BuildLibrary(omf::GeneratedModules(2000, 6, 0));
    const BatchRun r = RunForm({"--list", WriteLibrary(lib.bytes)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 14000);
}

TEST(BatchForms, TheCataloguesLimitsBindWithoutAQuestion) {
    std::vector<std::string> many;
    for (int i = 0; i < 1025; ++i) many.push_back("_p" + std::to_string(i));
    const std::string tooManyPublics =
        WriteLibrary(omf::BuildLibrary({{"BIG", many, {}}}).bytes, "PUBLICS.LIB");
    const std::string tooManyModules =
        WriteLibrary(omf::BuildLibrary(omf::GeneratedModules(16001, 1, 0)).bytes, "MODULES.LIB");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--list", tooManyPublics}, "quorel: OBJ contain more than 1024 PUBLIC's\n"},
        {{"--find", "_p1", tooManyPublics}, "quorel: OBJ contain more than 1024 PUBLIC's\n"},
        {{"--json", tooManyModules}, "quorel: Too more .obj in this library.\n"},
    };
    // An answer waits on standard input; no run asks for it.
    FeedStdin("i\n");
    for (const Case& c : cases) {
        const BatchRun r = RunForm(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(std::fgetc(stdin), 'i');
}

// A plain object file with every kind of definition.
std::string KindsObject() {
    return omf::Theadr("KINDS") + omf::Pubdef({{"_pub"}, {"_Pub"}}) +
           omf::Pubdef({{"_pub32"}}, 0, 1, 0, false, true) + omf::Comdef({{"__bufin", 512}}) +
           omf::Alias({{"@f$qv", "@f$qi"}}) + omf::Lnames({"", "?c@@"}) + omf::Comdat(2, "\xC3") +
           omf::Modend();
}

TEST(BatchFind, EachDefinitionWithItsModuleAndKind) {
    const std::string lib = WriteLibrary(
        omf::BuildLibrary({{"A", {"_dup"}, {"_pub"}}, {"B", {"_dup", "_one"}, {}}}).bytes);
    const std::string obj = WriteLibrary(KindsObject(), "KINDS.OBJ");
    struct Case {
        std::string name, library;
        int exitCode;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"_dup", lib, 0, "A\t_dup\tpublic\nB\t_dup\tpublic\n"},
        {"_pub", lib, 1, ""},  // an external name defines nothing
        {"_pub", obj, 0, "KINDS\t_pub\tpublic\n"},
        {"_pub32", obj, 0, "KINDS\t_pub32\tpublic\n"},
        {"__bufin", obj, 0, "KINDS\t__bufin\tcommunal\n"},
        {"@f$qv", obj, 0, "KINDS\t@f$qv\talias\n"},
        {"@f$qi", obj, 1, ""},
        {"?c@@", obj, 0, "KINDS\t?c@@\tcomdat\n"},
        {"_?ub", obj, 0, "KINDS\t_pub\tpublic\nKINDS\t_Pub\tpublic\n"},
        {"_PUB", obj, 1, ""},  // case counts, as for a linker
        {"_pu", obj, 1, ""},   // the whole name, no prefix
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm({"--find", c.name, c.library});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(BatchForms, FailuresExitTwoWithOneLineOnStandardError) {
    const std::string dir = TempDir("batch-fail");
    const std::string text = dir + "/notes.lib";
    WriteFileBytes(text, "just some text, long enough\n");
    const std::string coff = dir + "/coff.lib";
    WriteFileBytes(coff, "!<arch>\n/               0           0     0     0       4         `\n");
    const std::string tiny = dir + "/tiny.obj";
    WriteFileBytes(tiny, omf::Theadr("A"));
    const std::string lib = WriteLibrary(omf::BuildLibrary(kModules).bytes);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--list", text}, "quorel: " + text + ": not an OMF library or object file\n"},
        {{"--find", "_a", coff}, "quorel: " + coff + ": not an OMF library or object file\n"},
        {{"--json", dir + "/absent.lib"},
         "quorel: " + dir + "/absent.lib: cannot be opened as a file\n"},
        {{"--list", dir}, "quorel: " + dir + ": cannot be opened as a file\n"},
        {{"--list", tiny},
         "quorel: " + tiny + ": too short for an OMF library (12 bytes at least)\n"},
        {{"--list"}, "quorel: no library named\n"},
        {{"--find"}, "quorel: a value is missing after --find\n"},
        {{"--sizes", lib},
         "quorel: one of --list, --find, --uses, --pull, --json, --extract and --check is "
         "needed\n"},
        {{"--list", "--json", lib},
         "quorel: only one of --list, --find, --uses, --pull, --json, --extract and --check at "
         "a time\n"},
        {{"--pull", "_a", "--uses", "_b", lib},
         "quorel: only one of --list, --find, --uses, --pull, --json, --extract and --check at "
         "a time\n"},
        {{"--check", lib, "--json"},
         "quorel: options come before the libraries; after them stands --json\n"},
        {{"--list", "--bogus", lib},
         "quorel: unknown option (a library of that name is ./NAME): --bogus\n"},
        {{"--list", lib, "more"}, "quorel: the library path comes last; after it stands more\n"},
        {{"--find", "x", "--sizes", lib}, "quorel: --externs and --sizes go with --list only\n"},
        {{"--json", "--force", lib}, "quorel: --output and --force go with --extract only\n"},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(BatchForms, ALibraryNamedLikeAnOptionIsReachedWithItsFolder) {
    const std::string dir = TempDir("batch-dashes");
    WriteFileBytes(dir + "/--list", omf::BuildLibrary(kModules).bytes);
    InDirectory here(dir);
    const BatchRun r = RunForm({"--find", "_sin", "./--list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\x8C\xA0\xE2\t_sin\tpublic\n");
}

TEST(BatchJson, WholeExtentsAndNamesDecoded) {
    std::vector<std::string> wide;
    // A module past 64 KB: its size is its whole extent, not the 16-bit column.
    for (int i = 0; i < 1000; ++i) wide.push_back(std::string(70, 'w') + std::to_string(i));
    const omf::Library lib =
        omf::BuildLibrary({{"\x8C\xA0\xE2\x01\"\\", {"_a"}, {"_e"}}, {"BIG", {}, wide}});
    const std::string path = WriteLibrary(lib.bytes);
    const BatchRun r = RunForm({"--json", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const uint32_t bigSize = lib.ends[1] - lib.offsets[1];
    ASSERT_GT(bigSize, 65536u);
    for (const std::string& part : {
             std::string("\"length\": ") + std::to_string(lib.bytes.size()),
             std::string("\"page_size\": 16"),
             std::string("\"dictionary_offset\": ") + std::to_string(lib.dictOffset),
             std::string("{\"name\": \"Мат\\u0001\\\"\\\\\", \"offset\": 16"),
             std::string("\"publics\": [{\"name\": \"_a\", \"kind\": \"public\"}], \"externals\": "
                         "[\"_e\"]"),
             std::string("{\"name\": \"BIG\", \"offset\": ") + std::to_string(lib.offsets[1]) +
                 ", \"size\": " + std::to_string(bigSize) + ", \"publics\": []",
         })
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

class BatchExtract : public testing::Test {
protected:
    void SetUp() override {
        lib = omf::BuildLibrary({{"C:\\SRC\\PRINTF.C", {"_printf"}, {}},
                                 {"TWIN", {"_first"}, {}},
                                 {"TWIN", {"_second"}, {}}});
        path = WriteLibrary(lib.bytes);
        out = TempDir("batch-out");
    }
    std::string Extent(std::size_t m) const {
        const uint32_t end = m + 1 < lib.offsets.size() ? lib.offsets[m + 1] : lib.ends[m];
        return lib.bytes.substr(lib.offsets[m], end - lib.offsets[m]);
    }
    omf::Library lib;
    std::string path, out;
};

TEST_F(BatchExtract, TheModulesBytesUnderTheNameF4Gives) {
    InDirectory here(out);
    const BatchRun r = RunForm({"--extract", "C:\\SRC\\PRINTF.C", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"PRINTF_C.obj"});
    EXPECT_EQ(ReadFileBytes(out + "/PRINTF_C.obj"), Extent(0));
}

TEST_F(BatchExtract, TheFirstOfTwinsWithALineSayingSo) {
    const BatchRun r = RunForm({"--extract", "TWIN", "--output", out + "/t.obj", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "quorel: 2 modules share that name; the first, at offset " +
                         std::to_string(lib.offsets[1]) + ", is extracted\n");
    EXPECT_EQ(ReadFileBytes(out + "/t.obj"), Extent(1));
}

TEST_F(BatchExtract, AnExistingFileOnlyWithForce) {
    const std::string target = out + "/x.obj";
    WriteFileBytes(target, "old");
    BatchRun r = RunForm({"--extract", "C:\\SRC\\PRINTF.C", "--output", target, path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "quorel: " + target + ": exists (--force replaces it)\n");
    EXPECT_EQ(ReadFileBytes(target), "old");
    r = RunForm({"--force", "--extract", "C:\\SRC\\PRINTF.C", "--output", target, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(target), Extent(0));
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"x.obj"});  // no new file left beside it
}

TEST_F(BatchExtract, NeverTheLibraryNorAModuleNotInIt) {
    BatchRun r = RunForm({"--extract", "C:\\SRC\\PRINTF.C", "--output", path, "--force", path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "quorel: " + path + ": is the library: never written\n");
    EXPECT_EQ(ReadFileBytes(path), lib.bytes);
    r = RunForm({"--extract", "twin", "--output", out + "/y.obj", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "quorel: no module twin in " + path + "\n");
    EXPECT_TRUE(FilesIn(out).empty());
}

}  // namespace
