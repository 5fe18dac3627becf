// Start-up: usage, options, opening and measuring the library, the module
// table's size and its failure; the fatal ones through the built binary.
#include "app/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tools/omf/omf_writer.h"

namespace {
const std::vector<std::string> kCp866Locale{"LC_ALL=C"};
const std::vector<std::string> kUtf8Locale{"LC_ALL=C.UTF-8"};
#ifdef _WIN32
// There the output form follows the console's code page, not the locale.
constexpr bool kLocaleDecides = false;
#else
constexpr bool kLocaleDecides = true;
#endif

// "Не откpыт входной файл " in code page 866 and in UTF-8; the p is Latin.
const std::string kNotOpenedCp866 =
    "\x8D\xA5 \xAE\xE2\xAA\x70\xEB\xE2 \xA2\xE5\xAE\xA4\xAD\xAE\xA9 \xE4\xA0\xA9\xAB ";
const std::string kNotOpenedUtf8 =
    "\xD0\x9D\xD0\xB5 \xD0\xBE\xD1\x82\xD0\xBA\x70\xD1\x8B\xD1\x82 "
    "\xD0\xB2\xD1\x85\xD0\xBE\xD0\xB4\xD0\xBD\xD0\xBE\xD0\xB9 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB ";
}  // namespace

TEST(StartUp, UsageWithoutArgumentsInEitherLocale) {
    const std::string usage =
        "\nLibrary viewer, Jan 04 1998\n\tusage: quorel Infile.lib [/ed]\n\n"
        "\t/e show 'external' also\n\t/d debug (detail) mode\n";
    for (const auto& env : {kCp866Locale, kUtf8Locale}) {
        const RunResult r = RunBinary({}, "", "", env);
        EXPECT_EQ(r.out, usage) << env[0];
        EXPECT_EQ(r.exitCode, 1) << env[0];
    }
}

// The questions every command-line tool answers end with code 0; anything
// else in their place is a library's name, and so is what follows them.
TEST(StartUp, HelpAndVersionAreAnsweredAndOtherArgumentsNameTheLibrary) {
    const std::string help =
        "\nLibrary viewer, Jan 04 1998\n\tusage: quorel Infile.lib [/ed]\n\n"
        "\t/e show 'external' also\n\t/d debug (detail) mode\n"
        "\t--help show this text\n\t--version show the version and the licence\n\n"
        "The keys, the files it writes, the exit statuses: the manual page\n"
        "(man quorel) and README.md.\n";
    const std::string version = std::string("quorel ") + QUOREL_TEST_VERSION +
                                "\nCopyright (C) 2026 the quorel developers\n"
                                "License MIT <https://opensource.org/licenses/MIT>.\n"
                                "This is free software: you are free to change and "
                                "redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"--version"}, version, 0},
        {{"--version", "--help"}, version, 0},
        {{"-h"}, kNotOpenedCp866 + "-h\n", 1},
        {{"--HELP"}, kNotOpenedCp866 + "--HELP\n", 1},
        {{"--help=x"}, kNotOpenedCp866 + "--help=x\n", 1},
        {{"/?"}, kNotOpenedCp866 + "/?\n", 1},
        // Near a batch form's option is no option.
        {{"--lis"}, kNotOpenedCp866 + "--lis\n", 1},
    };
    for (const Case& c : cases) {
        const RunResult r = RunBinary(c.args, "", "", kCp866Locale);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    }
    // --help: the usage text and its own lines, then the batch forms.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--help", "/ed"}}) {
        const RunResult r = RunBinary(args, "", "", kCp866Locale);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.substr(0, help.size()), help);
        for (const char* form :
             {"\tquorel --list ", "\tquorel --find ", "\tquorel --json ", "\tquorel --extract "})
            EXPECT_NE(r.out.find(form, help.size()), std::string::npos) << form;
    }
}

struct OpenCase {
    const char* label;
    std::vector<std::string> env;
    std::string prefix;
};

class OpenFailure : public testing::TestWithParam<OpenCase> {};

// The path is written as typed, whatever printable bytes it holds (a lone
// 0xE9 is no UTF-8 but is kept); a directory is no library either.
TEST_P(OpenFailure, NamesThePathAsTyped) {
    if (!kLocaleDecides && GetParam().prefix == kNotOpenedUtf8)
        GTEST_SKIP() << "the output form follows the console's code page, not the locale";
    const std::string dir = TempDir("open");
#ifdef _WIN32
    // There the command line is UTF-16, each character shown as its CP866
    // byte: the é that code page 866 lacks is '?'.
    const std::string typed = dir + "/no\u00E9such.lib", shown = dir + "/no?such.lib";
#else
    const std::string typed = dir + "/no\xE9such.lib", shown = typed;
#endif
    struct Case {
        std::string path, shown;
    };
    for (const Case& c : {Case{typed, shown}, Case{dir, dir}}) {
        const RunResult r = RunBinary({c.path, "/ed"}, "", "", GetParam().env);
        EXPECT_EQ(r.out, GetParam().prefix + c.shown + "\n");
        EXPECT_EQ(r.exitCode, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(StartUp, OpenFailure,
                         testing::Values(OpenCase{"cp866", kCp866Locale, kNotOpenedCp866},
                                         OpenCase{"utf8", kUtf8Locale, kNotOpenedUtf8}),
                         [](const auto& p) { return std::string(p.param.label); });

// Inputs that cannot be measured are not opened: a pipe (the library fed on
// standard input) and a FIFO that nobody writes to, which must not hold the
// program at its open.
TEST(StartUp, UnmeasurableInputsAreNotOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs and no /dev/stdin";
#else
    const std::string dir = TempDir("unmeasurable");
    const std::string library = omf::BuildLibrary({{"ONE", {"_one"}, {}}}).bytes;
    const std::string fifo = dir + "/fifo.lib";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, input;
    };
    for (const Case& c : {Case{"/dev/stdin", library}, Case{fifo, ""}}) {
        const RunResult r = RunBinary({c.path, "/ed"}, c.input, "", kCp866Locale);
        EXPECT_EQ(r.out, kNotOpenedCp866 + c.path + "\n");
        EXPECT_EQ(r.exitCode, 1) << c.path;
    }
#endif
}

// The name is swapped between a library and a FIFO nobody writes to, as
// fast as links can be made, while the library is opened again and again:
// whatever the name is at each moment, the open never waits. A FIFO that
// an open waits on lets a writer in, which is how a stuck open is found and
// freed again. A sound open lets a writer in too, for the moment it holds
// the FIFO before it tells it apart, so the writer comes only once the opens
// have failed to end long after the swapping did.
TEST(StartUp, ANameSwappedToAFifoNeverHoldsTheOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    // Far longer than any open takes on a loaded machine.
    constexpr auto kStuckOpen = std::chrono::seconds(10);
    FreshMachine();
    const std::string dir = TempDir("swapped");
    const std::string path = dir + "/lib.lib", fifo = dir + "/fifo", link = dir + "/next";
    WriteFileBytes(dir + "/real.lib", omf::BuildLibrary({{"ONE", {"_one"}, {}}}).bytes);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("real.lib", path.c_str()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::atomic<bool> opening{true}, held{false};
    std::thread swapper([&] {
        for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
            unlink(link.c_str());
            if (symlink(n % 2 != 0 ? "fifo" : "real.lib", link.c_str()) != 0 ||
                rename(link.c_str(), path.c_str()) != 0)
                break;
        }
        unlink(link.c_str());
        symlink("real.lib", link.c_str());
        rename(link.c_str(), path.c_str());
        const auto stuck = std::chrono::steady_clock::now() + kStuckOpen;
        while (opening && std::chrono::steady_clock::now() < stuck)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (opening) {
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                held = true;
                close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int opened = 0;
    while (std::chrono::steady_clock::now() < until) {
        try {
            OpenLibrary(path.c_str());
            std::fclose(libFile);
            libFile = nullptr;
            ++opened;
        } catch (const ProgramEnded&) {
        }
    }
    opening = false;
    swapper.join();
    EXPECT_FALSE(held) << "an open waited on the FIFO";
    EXPECT_GT(opened, 0) << "the library itself was never opened";
#endif
}

struct PathCase {
    const char* label;
    std::string typed;  // the part of the file name that matters
    std::string cp866;  // how it is shown with a CP866 console
    std::string utf8;   // and with a UTF-8 console
    // On Windows, redirected: each typed character as its CP866 byte ('?'
    // where the code page has none), shown as the CP866 console shows it.
    std::string windows;
};

class ShownPath : public testing::TestWithParam<PathCase> {};

// Control bytes in the typed path would act on the terminal: they are shown
// as the viewer shows such bytes (their PC glyphs, or '?' without UTF-8),
// and so is a C1 control character in UTF-8. Other bytes stay as typed.
TEST_P(ShownPath, ControlBytesNeverReachTheTerminal) {
    const std::string dir = TempDir("shown");
    const PathCase& c = GetParam();
    const std::string path = dir + "/[" + c.typed + "].lib";
    struct Form {
        const std::vector<std::string>& env;
        const std::string& prefix;
        const std::string& shown;
    };
#ifdef _WIN32
    const std::string& cp866Shown = c.windows;
#else
    const std::string& cp866Shown = c.cp866;
#endif
    for (const Form& f : {Form{kCp866Locale, kNotOpenedCp866, cp866Shown},
                          Form{kUtf8Locale, kNotOpenedUtf8, c.utf8}}) {
        if (!kLocaleDecides && &f.env == &kUtf8Locale) continue;
        const RunResult r = RunBinary({path}, "", "", f.env);
        EXPECT_EQ(r.out, f.prefix + dir + "/[" + f.shown + "].lib\n") << f.env[0];
        EXPECT_EQ(r.exitCode, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ShownPath,
    testing::Values(
        // ESC ] 0 ; x BEL: a window title set from the file name
        PathCase{"osc", "\x1b]0;x\x07", "?]0;x?", "\u2190]0;x\u2022", "?]0;x?"},
        PathCase{"csi", "\x1b[2J", "?[2J", "\u2190[2J", "?[2J"},
        PathCase{"layout", "a\tb\nc\rd", "a?b?c?d", "a\u25CBb\u25D9c\u266Ad", "a?b?c?d"},
        PathCase{"del_and_soh", "\x7F\x01", "??", "\u2302\u263A", "??"},
        // U+009B, the one-character CSI of UTF-8: its two bytes as the PC shows them
        PathCase{"c1",
                 "\xC2\x9B"
                 "1m",
                 "\xC2\x9B"
                 "1m",
                 "\u252C\u042B"
                 "1m",
                 "?1m"},
        PathCase{"cyrillic", "\xD0\x96", "\xD0\x96", "\xD0\x96", "\x86"},
        PathCase{"outside_cp866", "\u4E2D\u00E9", "\u4E2D\u00E9", "\u4E2D\u00E9", "??"},
        // Two UTF-16 units on Windows, one character: one '?'
        PathCase{"astral", "\U0001F600", "\U0001F600", "\U0001F600", "?"}),
    [](const auto& p) { return std::string(p.param.label); });

struct LocaleCase {
    const char* label;
    std::vector<std::string> env;
    bool utf8;
};

class NamedLocale : public testing::TestWithParam<LocaleCase> {};

// A locale that is named but not installed (qq_QQ never is) still decides the
// form by its name's codeset, read from LC_ALL, LC_CTYPE and LANG in turn;
// an installed one decides by itself.
TEST_P(NamedLocale, DecidesUtf8) {
    if (!kLocaleDecides) GTEST_SKIP() << "the output form follows the console's code page";
    const std::string path = TempDir("locale") + "/none.lib";
    const RunResult r = RunBinary({path}, "", "", GetParam().env);
    EXPECT_EQ(r.out, (GetParam().utf8 ? kNotOpenedUtf8 : kNotOpenedCp866) + path + "\n");
    EXPECT_EQ(r.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, NamedLocale,
    testing::Values(
        LocaleCase{"all", {"LC_ALL=qq_QQ.UTF-8"}, true},
        LocaleCase{"lang", {"LC_ALL=", "LC_CTYPE=", "LANG=qq_QQ.utf8"}, true},
        LocaleCase{"ctype_with_modifier", {"LC_ALL=", "LC_CTYPE=qq_QQ.UTF-8@euro", "LANG=C"}, true},
        LocaleCase{"other_codeset", {"LC_ALL=", "LC_CTYPE=", "LANG=qq_QQ.ISO-8859-5"}, false},
        LocaleCase{"no_codeset", {"LC_ALL=qq_QQ"}, false},
        LocaleCase{"codeset_longer", {"LC_ALL=qq_QQ.UTF-88"}, false},
        LocaleCase{"installed_first", {"LC_ALL=C", "LANG=qq_QQ.UTF-8"}, false}),
    [](const auto& p) { return std::string(p.param.label); });

// Before the first record is looked at: a short file is refused for its
// size, whatever it holds.
TEST(StartUp, FilesShorterThan12BytesGetNoTable) {
    const std::string dir = TempDir("short");
    for (const std::string& bytes :
         {std::string(), std::string(11, '\x80'), std::string("hello worl\n")}) {
        const std::size_t size = bytes.size();
        WriteFileBytes(dir + "/short.lib", bytes);
        for (const auto& env : {kCp866Locale, kUtf8Locale}) {
            const RunResult r = RunBinary({dir + "/short.lib", "/d"}, "", "", env);
            EXPECT_EQ(r.out, "No memory for (OBJ *)obj\n") << size << " " << env[0];
            EXPECT_EQ(r.exitCode, 1);
        }
    }
}

namespace {
const char kNotOmf[] = ": not an OMF library or object file\n";
}

struct NotOmfCase {
    const char* label;
    std::string bytes;
};

class NotOmf : public testing::TestWithParam<NotOmfCase> {};

// A file whose first record is neither a library header nor a module header
// is refused with one line naming it as typed, before "Please wait...", and
// the library is closed; with the option D no trace line comes either.
TEST_P(NotOmf, IsRefusedBeforeTheScan) {
    FreshMachine();
    const std::string path = TempDir("not-omf") + "/input.lib";
    WriteFileBytes(path, GetParam().bytes);
    const RunResult r = RunInProcess({path, "/ed"});
    EXPECT_EQ(r.out, "quorel: " + path + kNotOmf);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(libFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, NotOmf,
    testing::Values(NotOmfCase{"text", "LIBRARY notes\nThese are no records.\n"},
                    NotOmfCase{"twelveBytesOfText", "hello world\n"},
                    NotOmfCase{"coffArchive",
                               "!<arch>\n/               0           0     0     "
                               "0       4         `\n\0\0\0\0"},
                    NotOmfCase{"zeroFill", std::string(16, '\0') + omf::ModuleBytes({"M", {}, {}})},
                    NotOmfCase{"moduleEndFirst",
                               omf::Modend() + omf::ModuleBytes({"LATE", {"_late"}, {}})},
                    NotOmfCase{"lheaderFirst", omf::Record(0x82, omf::Name("L")) +
                                                   omf::ModuleBytes({"M", {"_m"}, {}})},
                    NotOmfCase{"libraryEndFirst", omf::LibEnd(0)}),
    [](const auto& p) { return std::string(p.param.label); });

// The built program (and quorel.exe under Wine) names the file exactly as
// typed, a relative path staying relative, and ends with exit code 1.
TEST(StartUp, NotOmfThroughTheBuiltProgram) {
    const std::string dir = TempDir("not-omf-binary");
    WriteFileBytes(dir + "/notes.txt", "# a text file, no library\n");
    for (const auto& env : {kCp866Locale, kUtf8Locale}) {
        const RunResult r = RunBinary({"./notes.txt", "/d"}, "", dir, env);
        EXPECT_EQ(r.out, std::string("quorel: ./notes.txt") + kNotOmf) << env[0];
        EXPECT_EQ(r.exitCode, 1) << env[0];
    }
}

// A library without a module and a plain object module open as before.
TEST(StartUp, OmfWithoutModulesOrWithoutLibraryOpens) {
    const std::string emptyLibrary = omf::BuildLibrary({}).bytes;
    const std::string object = omf::ModuleBytes({"PLAIN.ASM", {"_p"}, {}});
    struct Case {
        const std::string& bytes;
        uint16_t modules;
    };
    for (const Case& c : {Case{emptyLibrary, 0}, Case{object, 1}}) {
        ScriptedMachine& machine = FreshMachine();
        const std::string path = TempDir("omf-opens") + "/lib.lib";
        WriteFileBytes(path, c.bytes);
        machine.keys.push_back(kKeyEsc);
        const RunResult r = RunInProcess({path});
        EXPECT_EQ(r.out, "Please wait...\n");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(objCount, c.modules);
    }
}

struct CapacityCase {
    uint32_t length;
    uint32_t objMax;
};

class Capacity : public testing::TestWithParam<CapacityCase> {};

// The table's size comes from the length; its allocation is made to fail so
// the run ends right there, with the library closed.
TEST_P(Capacity, IsTheLengthOver12CappedAt16000) {
    ScriptedMachine& machine = FreshMachine();
    const std::string path = TempDir("capacity") + "/lib.lib";
    WriteFileBytes(path, std::string(GetParam().length, '\0'));
    machine.failAllocAt = 1;
    const RunResult r = RunInProcess({path});
    EXPECT_EQ(r.out, "No memory for (OBJ *)obj\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(libLength, GetParam().length);
    EXPECT_EQ(objMax, GetParam().objMax);
    EXPECT_EQ(libFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(StartUp, Capacity,
                         testing::Values(CapacityCase{24, 2}, CapacityCase{35, 2},
                                         CapacityCase{191999, 15999}, CapacityCase{192000, 16000},
                                         CapacityCase{1000000, 16000}),
                         [](const auto& p) { return "length" + std::to_string(p.param.length); });

TEST(StartUp, FileLengthLeavesTheStreamAtTheStart) {
    const std::string path = TempDir("length") + "/f.lib";
    WriteFileBytes(path, "0123456789");
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 4, SEEK_SET);
    EXPECT_EQ(FileLength(f), 10u);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

struct OptionCase {
    const char* label;
    std::vector<std::string> args;  // after the path
    uint8_t showExtern, debugTrace;
};

class Options : public testing::TestWithParam<OptionCase> {};

// The run goes on into the viewer, which Esc leaves.
TEST_P(Options, LettersAnywhereInTheSecondArgument) {
    ScriptedMachine& machine = FreshMachine();
    const std::string path = TempDir("options") + "/one.lib";
    const std::string bytes = omf::BuildLibrary({{"ONE", {"_one"}, {"_two"}}}).bytes;
    WriteFileBytes(path, bytes);
    machine.keys.push_back(kKeyEsc);
    std::vector<std::string> args{path};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult r = RunInProcess(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(showExtern, GetParam().showExtern);
    EXPECT_EQ(debugTrace, GetParam().debugTrace);
    EXPECT_EQ(objCount, 1);
    // "Please wait..." once, before the first trace line.
    ASSERT_EQ(r.out.rfind("Please wait...\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Please wait", 1), std::string::npos);
    EXPECT_EQ(r.out.find("00000000 F0 000D\n") != std::string::npos, GetParam().debugTrace != 0);
    EXPECT_EQ(extTotal, GetParam().showExtern);  // the table itself is gone after quitting
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, Options,
    testing::Values(OptionCase{"none", {}, 0, 0}, OptionCase{"slashLower", {"/ed"}, 1, 1},
                    OptionCase{"slashUpper", {"/DE"}, 1, 1}, OptionCase{"noSlash", {"ED"}, 1, 1},
                    OptionCase{"otherLetterFirst", {"xde"}, 1, 1},
                    OptionCase{"dashE", {"-e"}, 1, 0}, OptionCase{"slashD", {"/d"}, 0, 1},
                    OptionCase{"unknownLetter", {"/x"}, 0, 0},
                    OptionCase{"thirdArgumentIgnored", {"/x", "/ed"}, 0, 0}),
    [](const auto& p) { return std::string(p.param.label); });
