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
#include "pc/scripted.h"
#include "pc/text/codepage.h"
#include "pc/text/messages.h"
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
    // Numbers the files answers1, answers2 and so on, so a later call does not write to the file
    // that is still open.
    static int fed = 0;
    const std::string path = dir + "/answers" + std::to_string(++fed);
    WriteFileBytes(path, text);
    // Reopens the process's own standard input, which stays on this file after the test ends. A
    // failed assertion here leaves this helper only, not the test that called it.
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
}

// Three modules: a class prefix, a CP866 name, externals and a module with none.
const std::vector<omf::Module> kModules = {
    {"C:\\SRC\\PRINTF.C", {"_printf", "@Obj@run"}, {"_putc", "_stdout"}},
    {"\x8C\xA0\xE2", {"_sin"}, {}},
    {"EMPTY", {}, {"_x"}},
};

// Compares bytes in CP866, where C3 C4 draws the branch of an entry with others below it and C0 C4
// that of the last one. The class prefix of @Obj@run is left out of its line, and a module without
// names still gets one line that says so.
TEST(BatchList, TheReportsLinesWithEveryModuleUnfolded) {
    const omf::Library lib = omf::BuildLibrary(kModules);
    const std::string path = WriteLibrary(lib.bytes);
    struct Case {
        std::vector<std::string> options;
        std::string want;
    };
    // The size column is the distance to the next module's start, taken from the built library so
    // that the expected text does not depend on record lengths.
    const std::string printfSize = std::to_string(lib.offsets[1] - lib.offsets[0]);
    // With --sizes the name fills 32 columns, then come a space and the size set right in five.
    // C:\SRC\PRINTF.C has 15 characters and so gets 17 spaces of padding, and a two-digit size
    // would get three more before it.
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
        // Compares just the beginning of the output, as the --sizes case spells out the first
        // module alone.
        EXPECT_EQ(r.out.substr(0, c.want.size()), c.want) << testing::PrintToString(c.options);
    }
}

// Does by hand what RunForm does for the other tests, because the output form has to be UTF-8 when
// StartUp runs.
TEST(BatchList, InUtf8TheScreensGlyphs) {
    const std::string path = WriteLibrary(omf::BuildLibrary({{"\x8C\x01", {"_a"}, {}}}).bytes);
    FreshMachine();
    testing::internal::CaptureStderr();
    std::vector<std::string> storage{"quorel", "--list", path};
    // The pointers lead into the strings of storage, which must not grow or change until StartUp
    // is done with them.
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    // RunInProcess resets the output form; this run keeps UTF-8.
    RunResult r;
    testing::internal::CaptureStdout();
    // The run ends by throwing ProgramEnded, which carries the exit code. Without the catch the
    // exception would leave the test with both captures still open.
    try {
        MessagesSetUtf8(true);
        StartUp(static_cast<int>(argv.size()), argv.data());
    } catch (const ProgramEnded& end) {
        r.exitCode = end.code;
    }
    r.out = testing::internal::GetCapturedStdout();
    // The text is dropped, but the capture has to be closed: GoogleTest allows one capture of
    // standard error at a time, and the next test may start its own.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 0);
    // Byte 8C is the Cyrillic letter М in CP866, and control byte 01 is shown as the screen's face
    // glyph. The JSON form keeps such a byte as a control character instead.
    EXPECT_EQ(r.out, "М☺\n └─ _a\n");
}

TEST(BatchList, TheViewersLineTableDoesNotBindIt) {
    // 2000 modules of 6 publics: 14000 lines, more than the viewer's 12288.
    const omf::Library lib = omf::BuildLibrary(omf::GeneratedModules(2000, 6, 0));
    // The exit code is checked along with the line count below, so a listing cut short with an
    // error cannot pass.
    const BatchRun r = RunForm({"--list", WriteLibrary(lib.bytes)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 14000);
}

TEST(BatchForms, TheCataloguesLimitsDoNotBindThemNorIsAQuestionAsked) {
    // The viewer's catalogue holds 1024 public names a module and 16,000
    // modules; the forms hold one module at a time and read beyond both.
    std::vector<std::string> many;
    // Names run from _p0 to _p1024, one more than the 1024 the catalogue holds, so the last name
    // is the one a limit would lose.
    for (int i = 0; i < 1025; ++i) many.push_back("_p" + std::to_string(i));
    const std::string manyPublics =
        WriteLibrary(omf::BuildLibrary({{"BIG", many, {}}}).bytes, "PUBLICS.LIB");
    const std::string manyModules =
        WriteLibrary(omf::BuildLibrary(omf::GeneratedModules(16001, 1, 0)).bytes, "MODULES.LIB");
    // An answer waits on standard input; no run asks for it.
    FeedStdin("i\n");
    BatchRun r = RunForm({"--list", manyPublics});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One line for the module and 1025 for its names.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1026);
    r = RunForm({"--find", "_p1024", manyPublics});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The only module starts at offset 16, right after the header page of a library with 16-byte
    // pages.
    EXPECT_EQ(r.out, "BIG\t_p1024\tpublic\t16\n");
    r = RunForm({"--json", manyModules});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The last of the 16,001 modules must be in the document, which shows that reading went past
    // 16,000.
    EXPECT_NE(r.out.find("\"name\": \"GEN16001.C\""), std::string::npos) << r.out.substr(0, 200);
    // The first byte fed is still there to be read, so none of the three runs took an answer from
    // standard input.
    EXPECT_EQ(std::fgetc(stdin), 'i');
}

// A plain object file with every kind of definition.
std::string KindsObject() {
    // The bytes are a bare object without a library header, so its module starts at offset 0. The
    // COMDAT asks for name index 2, which is ?c@@ because the empty name takes index 1. _pub and
    // _Pub differ in case alone, and _pub32 begins with _pub, which tells exact, any-case and
    // partial matching apart.
    return omf::Theadr("KINDS") + omf::Pubdef({{"_pub"}, {"_Pub"}}) +
           omf::Pubdef({{"_pub32"}}, 0, 1, 0, false, true) + omf::Comdef({{"__bufin", 512}}) +
           omf::Alias({{"@f$qv", "@f$qi"}}) + omf::Lnames({"", "?c@@"}) + omf::Comdat(2, "\xC3") +
           omf::ImportByName("_Beep@8", "KERNEL32.dll", "Beep") + omf::Modend();
}

// Each line holds module, name, kind and offset with tabs between them, the form a script would
// split.
TEST(BatchFind, EachDefinitionWithItsModuleKindAndOffset) {
    const omf::Library built =
        omf::BuildLibrary({{"A", {"_dup"}, {"_pub"}}, {"B", {"_dup", "_one"}, {}}});
    const std::string lib = WriteLibrary(built.bytes);
    // Module B's place depends on the length of A and its padding, so it is taken from the built
    // library.
    const std::string b = std::to_string(built.offsets[1]);
    const std::string obj = WriteLibrary(KindsObject(), "KINDS.OBJ");
    struct Case {
        std::string name, library;
        int exitCode;
        std::string out;
    };
    // A ? in the sought name stands for one character: _?ub finds _pub and _Pub, but not _pub32,
    // since the whole name has to match. In ?c@@ the same sign matches the real question mark.
    // _dup, defined in both modules, gives two lines in library order.
    const std::vector<Case> cases = {
        {"_dup", lib, 0, "A\t_dup\tpublic\t16\nB\t_dup\tpublic\t" + b + "\n"},
        {"_pub", obj, 0, "KINDS\t_pub\tpublic\t0\n"},
        {"_pub32", obj, 0, "KINDS\t_pub32\tpublic\t0\n"},
        {"__bufin", obj, 0, "KINDS\t__bufin\tcommunal\t0\n"},
        {"@f$qv", obj, 0, "KINDS\t@f$qv\talias\t0\n"},
        {"?c@@", obj, 0, "KINDS\t?c@@\tcomdat\t0\n"},
        {"_Beep@8", obj, 0, "KINDS\t_Beep@8\timport\t0\n"},
        {"_?ub", obj, 0, "KINDS\t_pub\tpublic\t0\nKINDS\t_Pub\tpublic\t0\n"},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm({"--find", c.name, c.library});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// A name that is not defined exits with 1, apart from the 2 of a failure, and leaves standard
// output empty. The help goes to standard error.
TEST(BatchFind, NothingFoundNamesUpToFiveNamesThatHoldIt) {
    const std::string lib =
        WriteLibrary(omf::BuildLibrary({{"A", {"printf_", "sprintf_"}, {"_ext"}},
                                        {"B", {"printf_", "fprintf_", "vprintf_"}, {}},
                                        {"C", {"_pr?ntf", "vsprintf_", "xprintf"}, {}}})
                         .bytes);
    const std::string obj = WriteLibrary(KindsObject(), "KINDS.OBJ");
    struct Case {
        std::string name, library, err;
    };
    // For printf the list takes printf_ and sprintf_ from A, passes over B's second printf_, adds
    // fprintf_ and vprintf_, and reaches five with vsprintf_ in C, so xprintf is left out. _pr?ntf
    // does not hold printf, as its ? is a plain character of the name. Sought as pr?ntf, the sign
    // matches any character, so _pr?ntf comes fifth and vsprintf_ no longer fits.
    const std::vector<Case> cases = {
        // Each name once, in library order; the sixth is not named.
        {"printf", lib, "printf_, sprintf_, fprintf_, vprintf_, vsprintf_"},
        {"pr?ntf", lib, "printf_, sprintf_, fprintf_, vprintf_, _pr?ntf"},
        {"_ext", lib, ""},                    // an external name defines nothing, nor holds it
        {"_PUB", obj, "_pub, _Pub, _pub32"},  // found nowhere as typed; named in any case
        {"_pu", obj, "_pub, _Pub, _pub32"},   // the whole name, no prefix
        {"@f$qi", obj, ""},                   // an alias's substitute is not defined
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm({"--find", c.name, c.library});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // The message has two endings, and an empty expected list stands for the one that says no
        // name holds it.
        const std::string said =
            c.err.empty() ? "; no name there holds it\n" : "; names that hold it: " + c.err + "\n";
        EXPECT_EQ(r.err, "quorel: " + c.name + " is not defined in " + c.library + said);
    }
}

// Covers inputs that cannot be read and command lines that make no sense. Both give exit code 2,
// nothing on standard output and the one line expected.
TEST(BatchForms, FailuresExitTwoWithOneLineOnStandardError) {
    const std::string dir = TempDir("batch-fail");
    const std::string text = dir + "/notes.lib";
    // The text is 28 bytes, above the 12-byte minimum, so it is refused for its content and not
    // for its length.
    WriteFileBytes(text, "just some text, long enough\n");
    const std::string coff = dir + "/coff.lib";
    // Starts with the signature of a COFF archive, which shares the .lib extension with OMF
    // libraries but not their format.
    WriteFileBytes(coff, "!<arch>\n/               0           0     0     0       4         `\n");
    const std::string tiny = dir + "/tiny.obj";
    // A THEADR for a one-letter name is six bytes: type, two of length, the name's length, the
    // letter and the checksum. That is a sound OMF record, yet below the minimum.
    WriteFileBytes(tiny, omf::Theadr("A"));
    const std::string lib = WriteLibrary(omf::BuildLibrary(kModules).bytes);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Some lines have more than one thing wrong and fix which is reported. --find alone lacks both
    // its value and a library, and the value is named. --sizes with a library lacks a form, and
    // that is named, not that --sizes goes with --list.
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
        // The whole of standard error is compared, so a second line or a usage text after the
        // message would fail.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(BatchForms, ALibraryNamedLikeAnOptionIsReachedWithItsFolder) {
    const std::string dir = TempDir("batch-dashes");
    const omf::Library lib = omf::BuildLibrary(kModules);
    // The file's name is exactly an option's. Given bare it would be read as the option, while the
    // ./ in front makes it a path.
    WriteFileBytes(dir + "/--list", lib.bytes);
    // The path given below is relative, so the run has to happen inside the folder that holds the
    // file.
    InDirectory here(dir);
    const BatchRun r = RunForm({"--find", "_sin", "./--list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\x8C\xA0\xE2\t_sin\tpublic\t" + std::to_string(lib.offsets[1]) + "\n");
}

TEST(BatchJson, WholeExtentsAndNamesDecoded) {
    // The 1000 names are 71 to 73 characters long, 72,890 in all, so the externals alone take
    // module BIG past 65,536 bytes.
    std::vector<std::string> wide;
    // A module past 64 KB: its size is its whole extent, not the 16-bit column.
    for (int i = 0; i < 1000; ++i) wide.push_back(std::string(70, 'w') + std::to_string(i));
    const omf::Library lib =
        omf::BuildLibrary({{"\x8C\xA0\xE2\x01\"\\", {"_a"}, {"_e"}}, {"BIG", {}, wide}});
    const std::string path = WriteLibrary(lib.bytes);
    const BatchRun r = RunForm({"--json", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // BIG is the last module, so its size is measured to its recorded end, there being no next
    // module to measure to.
    const uint32_t bigSize = lib.ends[1] - lib.offsets[1];
    // Guards the test itself: were the module smaller, a size cut to 16 bits would look right.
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

TEST(BatchJson, EveryKindOfEntryAsItsRecordsGiveIt) {
    // The LNAMES that the COMDAT and CEXTDEF name through stand more than a
    // window of reading before them; the CEXTDEF's name is no external of
    // the document.
    std::string filler;
    // A record's length field has 16 bits, so the 1500 names of over 200 characters are spread
    // over 15 records of 100 each, about 20 KB apiece.
    for (int record = 0; record < 15; ++record) {
        std::vector<omf::Public> publics;
        // The number at the end makes each name different and runs from 0 to 1499. The checks of
        // the document's beginning and end look for those two.
        for (int i = 0; i < 100; ++i)
            publics.push_back({std::string(200, 'f') + std::to_string(record * 100 + i)});
        filler += omf::Pubdef(publics);
    }
    // Name indexes go on counting across the filler: "" is 1, _TEXT 2 and ?inl@@YAXXZ 3, which the
    // COMDAT uses, and _cx is 4, which the CEXTDEF uses. Losing the early names, or starting the
    // count again, would lose or misname the COMDAT. The import given an empty entry name must
    // show its own name as the entry, and the one by ordinal a number without quotes.
    const std::string records =
        omf::Lnames({"", "_TEXT"}) + omf::Llnames({"?inl@@YAXXZ"}) + filler +
        omf::Pubdef({{"_pub32"}}, 0, 1, 0, false, true) + omf::Comdef({{"__bufin", 512}}) +
        omf::Alias({{"@f$qv", "@f$qi"}}) + omf::Comdat(3, "\xC3") +
        omf::ImportByName("_Beep@8", "KERNEL32.dll", "Beep") +
        omf::ImportByName("_Sleep", "KERNEL32.dll", "") +
        omf::ImportByOrdinal("_Ord", "WSOCK32.dll", 23) + omf::Extdef({"_e1"}) +
        omf::Lnames({"_cx"}) + omf::Cextdef({4}) + omf::Extdef({"_e\x22\xE2"});
    const std::string object = omf::Theadr("KINDS") + records + omf::Modend();
    ASSERT_GT(object.size(), 300000u);
    const BatchRun r = RunForm({"--json", WriteLibrary(object, "KINDS.OBJ")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The beginning shows that the module's size is the whole object and that the first filler
    // name comes first among the publics.
    const std::string head =
        "{\"name\": \"KINDS\", \"offset\": 0, \"size\": " + std::to_string(object.size()) +
        ", \"publics\": [{\"name\": \"" + std::string(200, 'f') + "0\", \"kind\": \"public\"}, ";
    EXPECT_NE(r.out.find(head), std::string::npos) << r.out.substr(0, 400);
    // The end fixes the order of all the entries after the filler. _cx is not among the externals,
    // and the last external has its quote escaped and its byte E2 turned into т.
    const std::string tail =
        "\"" + std::string(200, 'f') +
        "1499\", \"kind\": \"public\"}, "
        "{\"name\": \"_pub32\", \"kind\": \"public\"}, "
        "{\"name\": \"__bufin\", \"kind\": \"communal\"}, "
        "{\"name\": \"@f$qv\", \"kind\": \"alias\"}, "
        "{\"name\": \"?inl@@YAXXZ\", \"kind\": \"comdat\"}, "
        "{\"name\": \"_Beep@8\", \"kind\": \"import\", \"dll\": \"KERNEL32.dll\", "
        "\"entry\": \"Beep\"}, "
        "{\"name\": \"_Sleep\", \"kind\": \"import\", \"dll\": \"KERNEL32.dll\", "
        "\"entry\": \"_Sleep\"}, "
        "{\"name\": \"_Ord\", \"kind\": \"import\", \"dll\": \"WSOCK32.dll\", "
        "\"entry\": 23}], \"externals\": [\"_e1\", \"_e\\\"т\"]}\n]}\n";
    // Fatal, because with a shorter output the subtraction below would wrap round and substr would
    // throw.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // One brace opens the document, one the module, 1500 the filler names and seven the other
    // definitions: _pub32, __bufin, the alias, the COMDAT and three imports. No name holds a
    // brace, so a lost or doubled entry changes the count.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'), 1 + 1 + 1500 + 7);
}

// What was read before the damage still goes out, while exit code 2 and a line with the offset
// tell a script that the result is incomplete.
TEST(BatchForms, ADamagedLibraryGivesWhatWasReadThenWhereItStoppedAndExitTwo) {
    const omf::Library lib = omf::BuildLibrary(kModules);
    // The third module's THEADR takes ten bytes for the name EMPTY, so six bytes leave its length
    // readable and its body cut. The two modules before it stay whole.
    const std::string cut = WriteLibrary(lib.bytes.substr(0, lib.offsets[2] + 6), "CUT.LIB");
    std::string header = lib.bytes;
    // These two bytes are the header record's length, which becomes 65,535, more than the file
    // holds. Reading therefore stops at offset 0, before any module.
    header[1] = header[2] = '\xFF';  // a header record past the end of the file
    const std::string wide = WriteLibrary(header, "WIDE.LIB");
    const std::string out = TempDir("batch-damaged") + "/m.obj";
    // Shared by the cases on the cut library, since all of them must stop at the start of the
    // third module whatever they were looking for.
    const std::string pastEnd =
        std::to_string(lib.offsets[2]) + ": a record past the end of the file\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--list", cut},
         "C:\\SRC\\PRINTF.C\n \xC3\xC4 _printf\n \xC0\xC4 run\n\x8C\xA0\xE2\n \xC0\xC4 _sin\n",
         "quorel: " + cut + ": reading stopped at offset " + pastEnd},
        {{"--find", "_sin", cut},
         "\x8C\xA0\xE2\t_sin\tpublic\t" + std::to_string(lib.offsets[1]) + "\n",
         "quorel: " + cut + ": reading stopped at offset " + pastEnd},
        {{"--extract", "C:\\SRC\\PRINTF.C", "--output", out, cut},
         "",
         "quorel: " + cut + ": reading stopped at offset " + pastEnd},
        {{"--list", wide},
         "",
         "quorel: " + wide + ": reading stopped at offset 0: a record past the end of the file\n"},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // The extraction exited with 2, yet the module it was asked for lies before the damage, so its
    // file must be there in full.
    EXPECT_EQ(ReadFileBytes(out),
              lib.bytes.substr(lib.offsets[0], lib.offsets[1] - lib.offsets[0]));
    // The JSON document is whole, of the modules read.
    const BatchRun r = RunForm({"--json", cut});
    EXPECT_EQ(r.exitCode, 2);
    // The last two lines close the last module read and then the document, so a parser can still
    // take it.
    EXPECT_EQ(r.out.substr(r.out.size() - 6), "]}\n]}\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
}

// One UTF-8 character at `at`: a lead byte and its continuation bytes.
bool DecodeUtf8At(const std::string& text, std::size_t& at, char32_t& cp) {
    // Moves past the lead byte at once, so even a failed call advances and a caller's loop comes
    // to an end. The caller must make sure that at lies inside the text.
    const auto b = static_cast<unsigned char>(text[at++]);
    // The number of bytes that follow the lead, or -1 for a continuation byte standing where a
    // character should begin.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : b >= 0x80 ? -1 : 0;
    // The negative case is tested first, because adding -1 to an unsigned position would not give
    // a sensible bound.
    if (extra < 0 || at + extra > text.size()) return false;
    // The mask leaves 5, 4 or 3 bits of the lead for one, two or three bytes that follow. For М,
    // the bytes D0 9C, D0 gives 0x10, and shifting by six and adding 0x1C gives 0x41C.
    cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto c = static_cast<unsigned char>(text[at++]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    return true;
}

// A JSON string at `at` of `text` read back as its code points, strictly:
// a raw control byte, an escape JSON lacks or broken UTF-8 is no string.
bool ReadJsonString(const std::string& text, std::size_t& at, std::u32string& out) {
    // Expects at on the opening quote. On success at ends just behind the closing quote, which
    // lets a caller read one string after another. On failure it stays wherever reading stopped.
    if (at >= text.size() || text[at++] != '"') return false;
    out.clear();
    while (at < text.size()) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b == '"') {
            ++at;
            return true;
        }
        // Strict on purpose: a control byte written raw instead of escaped has to fail the tests.
        // Byte 7F gets through, as JSON allows it unescaped.
        if (b < 0x20) return false;
        if (b == '\\') {
            ++at;
            if (at >= text.size()) return false;
            const char e = text[at++];
            // The two strings go together by position: n is at index 5 of the first, and index 5
            // of the second is the line feed. A change to one needs the same change in the other.
            static const std::string kSimple = "\"\\/bfnrt";
            static const std::u32string kMeant = U"\"\\/\b\f\n\r\t";
            if (const std::size_t k = kSimple.find(e); k != std::string::npos) {
                out += kMeant[k];
            } else if (e == 'u' && at + 4 <= text.size()) {
                out += static_cast<char32_t>(std::stoul(text.substr(at, 4), nullptr, 16));
                at += 4;
            } else {
                return false;
            }
            continue;
        }
        char32_t cp = 0;
        if (!DecodeUtf8At(text, at, cp)) return false;
        out += cp;
    }
    // The text ran out before a closing quote.
    return false;
}

// The string after the first `key` of the document.
std::u32string JsonValue(const std::string& doc, const std::string& key) {
    // The key has to reach right up to the value's opening quote, space included, as reading
    // starts at the byte after it.
    std::size_t at = doc.find(key);
    std::u32string value;
    // EXPECT with a return by hand, because GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return value;
    at += key.size();
    EXPECT_TRUE(ReadJsonString(doc, at, value)) << key << " in " << doc.substr(0, 300);
    return value;
}

// Turns an expected UTF-8 path into code points to compare with the parsed ones. A broken sequence
// becomes ? and does not stop the loop, since each call to DecodeUtf8At moves on by at least a
// byte.
std::u32string Utf32(const std::string& utf8) {
    std::u32string out;
    char32_t cp = 0;
    for (std::size_t at = 0; at < utf8.size();) out += DecodeUtf8At(utf8, at, cp) ? cp : U'?';
    return out;
}

TEST(BatchJson, EveryByteOfANameAndAPathWithBackslashAndQuoteReadBackByAParser) {
    // Every byte but 0 in a module name and in a public name; the decoding
    // the document must give: a control byte as itself, the rest as CP866.
    // Each byte also in a short name of its own, of 4 to 16 bytes (those of 8
    // or more are looked at as two words that overlap) at a place that moves
    // with the byte, as external names.
    std::string all;
    std::u32string decoded;
    std::vector<std::string> shortNames;
    std::vector<std::u32string> shortDecoded;
    // Starts at 1, as the NUL byte has a test of its own below. The 255 bytes also make the
    // longest name that a one-byte length can give.
    for (int b = 1; b <= 0xFF; ++b) {
        // The table is passed over for 01 to 1F and 7F, where the document must keep the control
        // character itself.
        const char32_t meant =
            b < 0x20 || b == 0x7F ? static_cast<char32_t>(b) : kCp866ToUnicode[b];
        all += static_cast<char>(b);
        decoded += meant;
        // For the quote, byte 34, the remainder by 13 is 8, so the name has 12 characters. The
        // remainder by 12 is 10, so the quote is its last character but one. Neighbouring bytes
        // thus get other lengths and places.
        std::string name(4 + b % 13, 'a');
        // A CP866 byte becomes exactly one code point, so the expected name has the same length
        // and the same index for the odd character.
        std::u32string nameDecoded(name.size(), U'a');
        name[b % name.size()] = static_cast<char>(b);
        nameDecoded[b % name.size()] = meant;
        shortNames.push_back(name);
        shortDecoded.push_back(nameDecoded);
    }
    std::vector<std::string> externals = {all};
    externals.insert(externals.end(), shortNames.begin(), shortNames.end());
    const omf::Library lib = omf::BuildLibrary({{all, {all}, externals}});
#ifdef _WIN32
    const std::string folder = TempDir("batch-json-bytes") + "\\back\\slash";  // no '"' on Windows
#else
    // The path goes into the document too, so its backslash and quotes must be escaped just as
    // those of a name.
    const std::string folder = TempDir("batch-json-bytes") + "/back\\slash \"quoted\"";
#endif
    std::filesystem::create_directories(HostName(folder));
    const std::string path = folder + "/ALL.LIB";
    WriteFileBytes(path, lib.bytes);
    const BatchRun r = RunForm({"--json", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(JsonValue(r.out, "{\"path\": "), Utf32(path));
    // Finds the first object that begins with a name, which is the module, because its public
    // names come after it in the document.
    EXPECT_EQ(JsonValue(r.out, "{\"name\": "), decoded);                // the module
    EXPECT_EQ(JsonValue(r.out, "\"publics\": [{\"name\": "), decoded);  // its public name
    EXPECT_EQ(JsonValue(r.out, "\"externals\": ["), decoded);           // its external name
    const std::string externalsKey = "\"externals\": [";
    // Goes straight to the first external, the long name already checked above. Reading it again
    // leaves at behind it, ready for the short ones.
    std::size_t at = r.out.find(externalsKey) + externalsKey.size();
    std::u32string value;
    ASSERT_TRUE(ReadJsonString(r.out, at, value));
    for (const std::u32string& want : shortDecoded) {
        // Each name must be followed by a comma and a space and nothing else. Checking that here
        // keeps a bad escape from shifting where the next name is read.
        ASSERT_EQ(r.out.substr(at, 2), ", ");
        at += 2;
        ASSERT_TRUE(ReadJsonString(r.out, at, value));
        EXPECT_EQ(value, want);
    }
}

TEST(BatchForms, ANameHoldingANulByteIsWholeInEveryForm) {
    // The lengths are given because a string built from the bare literal would end at the NUL.
    // With 3 and 4 the byte and the letter after it are part of the name.
    const std::string module("A\0B", 3), name("_x\0y", 4);
    const std::string path = WriteLibrary(omf::BuildLibrary({{module, {name}, {}}}).bytes);
    // In the CP866 form a control byte shows as '?', the NUL as the others.
    BatchRun r = RunForm({"--list", path});
    EXPECT_EQ(r.out, "A?B\n \xC0\xC4 _x?y\n");
    // The name as printed can be given back to --find: its ? matches the NUL like any other
    // character.
    r = RunForm({"--find", "_x?y", path});
    EXPECT_EQ(r.out, "A?B\t_x?y\tpublic\t16\n");
    r = RunForm({"--json", path});
    EXPECT_NE(r.out.find("{\"name\": \"A\\u0000B\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[{\"name\": \"_x\\u0000y\""), std::string::npos) << r.out;
}

// SetUp gives each test a library and an output folder of its own, so what one test writes cannot
// be seen by another. Two modules share the name TWIN with different public names, which tells
// them apart when extracted.
class BatchExtract : public testing::Test {
protected:
    void SetUp() override {
        lib = omf::BuildLibrary({{"C:\\SRC\\PRINTF.C", {"_printf"}, {}},
                                 {"TWIN", {"_first"}, {}},
                                 {"TWIN", {"_second"}, {}}});
        path = WriteLibrary(lib.bytes);
        out = TempDir("batch-out");
    }
    // The bytes an extraction must give: from a module's start to the start of the next, padding
    // included. The last module has no next, so its recorded end is used.
    std::string Extent(std::size_t m) const {
        const uint32_t end = m + 1 < lib.offsets.size() ? lib.offsets[m + 1] : lib.ends[m];
        return lib.bytes.substr(lib.offsets[m], end - lib.offsets[m]);
    }
    omf::Library lib;
    std::string path, out;
};

TEST_F(BatchExtract, TheModulesBytesUnderTheNameF4Gives) {
    // Without --output the file goes to the current folder, so the test has to stand in its own
    // empty one.
    InDirectory here(out);
    const BatchRun r = RunForm({"--extract", "C:\\SRC\\PRINTF.C", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The name drops the folders and turns the dot before the C into an underscore. The whole
    // folder is compared, so a stray second file would fail.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"PRINTF_C.obj"});
    EXPECT_EQ(ReadFileBytes(out + "/PRINTF_C.obj"), Extent(0));
}

TEST_F(BatchExtract, TheFirstOfTwinsWithALineSayingSo) {
    const BatchRun r = RunForm({"--extract", "TWIN", "--output", out + "/t.obj", path});
    // Taking the first of two is a success with a note, not a failure, so the code stays 0 while
    // standard error holds a line.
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
    // The refusal must come before the target is opened for writing, or the old content would
    // already be lost.
    EXPECT_EQ(ReadFileBytes(target), "old");
    r = RunForm({"--force", "--extract", "C:\\SRC\\PRINTF.C", "--output", target, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(target), Extent(0));
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"x.obj"});  // no new file left beside it
}

TEST_F(BatchExtract, AnyModuleByItsOffsetToAFileOrStandardOutput) {
    // The second twin, which no name reaches, in decimal and in hexadecimal.
    const std::string second = std::to_string(lib.offsets[2]);
    // Room for 0x, the eight digits that a 32-bit offset can need, and the closing NUL.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(lib.offsets[2]));
    BatchRun r = RunForm({"--extract", "@" + second, "--output", out + "/s.obj", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(out + "/s.obj"), Extent(2));
    r = RunForm({"--extract", std::string("@") + hex, "--output", "-", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The bytes on standard output have to be the module's exactly, so a change of line ends or an
    // added newline would show here.
    EXPECT_EQ(r.out, Extent(2));
    r = RunForm({"--extract", "TWIN", "--output", "-", path});
    EXPECT_EQ(r.out, Extent(1));
    struct Case {
        std::string wanted;
        int exitCode;
        std::string err;
    };
    // A well-formed offset at which no module starts is a search without result and gives 1. Text
    // that is no offset at all, be it 12x, a minus sign or nothing, is a mistake in the command
    // and gives 2.
    const std::vector<Case> cases = {
        {"@" + std::to_string(lib.offsets[2] + 1), 1,
         "quorel: no module at offset " + std::to_string(lib.offsets[2] + 1) + " in " + path +
             "\n"},
        {"@12x", 2, "quorel: not an offset (decimal, or hexadecimal after 0x): @12x\n"},
        {"@-16", 2, "quorel: not an offset (decimal, or hexadecimal after 0x): @-16\n"},
        {"@", 2, "quorel: not an offset (decimal, or hexadecimal after 0x): @\n"},
    };
    for (const Case& c : cases) {
        r = RunForm({"--extract", c.wanted, "--output", "-", path});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.wanted;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.wanted;
    }
}

TEST(BatchExtractByName, TwoNamesThatShareTheirFirst64CharactersAreTwoModules) {
    // Open Watcom's graph libraries have module names of 76 characters.
    const std::string shared(64, 'g');
    const omf::Library lib = omf::BuildLibrary(
        {{shared + "_first_part", {"_one"}, {}}, {shared + "_second_part", {"_two"}, {}}});
    const std::string path = WriteLibrary(lib.bytes);
    const BatchRun found = RunForm({"--find", "_two", path});
    EXPECT_EQ(found.out,
              shared + "_second_part\t_two\tpublic\t" + std::to_string(lib.offsets[1]) + "\n");
    // Takes the name out of the --find line up to the first tab, as a script would, so both forms
    // have to use the full name.
    const std::string module = found.out.substr(0, found.out.find('\t'));
    const BatchRun r = RunForm({"--extract", module, "--output", "-", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lib.bytes.substr(lib.offsets[1], lib.ends[1] - lib.offsets[1]));
}

TEST_F(BatchExtract, NeverTheLibraryNorAModuleNotInIt) {
    // --force allows an existing file to be replaced, but not the library that is being read.
    BatchRun r = RunForm({"--extract", "C:\\SRC\\PRINTF.C", "--output", path, "--force", path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "quorel: " + path + ": is the library: never written\n");
    EXPECT_EQ(ReadFileBytes(path), lib.bytes);
    // In lower case the name matches neither TWIN, so module names are compared with their case.
    // The code is 1, as for a definition that is not found.
    r = RunForm({"--extract", "twin", "--output", out + "/y.obj", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "quorel: no module twin in " + path + "\n");
    // No file may be made for a module that was not found.
    EXPECT_TRUE(FilesIn(out).empty());
}

// A module whose records hold a second THEADR inside a page (Borland's
// debug information): the module is listed and extracted whole.
TEST(BatchExtractNested, AModuleHeaderInsideAPageIsOneOfTheModulesRecords) {
    std::string bytes = omf::LibHeader(16, 0, 1) + omf::Theadr("mltmstub.c") +
                        omf::Pubdef({{"_before"}}) + omf::Coment(0, "c");
    // The case depends on the inner THEADR lying off a 16-byte page boundary, where a module
    // cannot start. If the records before it ever changed length and filled the page, the test
    // would no longer check this, so it stops here.
    ASSERT_NE(bytes.size() % 16, 0u);
    bytes += omf::Theadr("multimon.h") + omf::Pubdef({{"_after"}}) + omf::Modend();
    omf::PadTo(bytes, 16);
    // Taken after the padding and before NEXT is added, so it runs from the end of the 16-byte
    // header page to the next module's start.
    const std::string module = bytes.substr(16);
    bytes += omf::Theadr("NEXT") + omf::Modend();
    omf::PadTo(bytes, 16);
    bytes += omf::LibEnd(static_cast<uint32_t>(bytes.size()));
    const std::string path = WriteLibrary(bytes, "NESTED.LIB");
    const std::string out = TempDir("batch-nested");
    BatchRun r = RunForm({"--list", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The inner header's name must not be listed as a module, while the public name behind it must
    // still be, as part of mltmstub.c.
    EXPECT_EQ(r.out.find("multimon.h"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("_after"), std::string::npos) << r.out;
    r = RunForm({"--extract", "mltmstub.c", "--output", out + "/m.obj", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The bytes go on through the inner header to the MODEND and its padding, so an extraction
    // that ended at the second THEADR would come out short.
    EXPECT_EQ(ReadFileBytes(out + "/m.obj"), module);
}

}  // namespace
