// The file rules that F4 and F9 share: the existence test, the question
// before an existing file is replaced, files that cannot be created, and the
// library, which is never written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "viewer/export.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

// A link is a name of its own, never the file it points to: it does not
// count, and neither do a directory or a FIFO.
TEST(ExportFileExists, OrdinaryFilesCountLinksDirectoriesAndFifosDoNot) {
    const std::string dir = TempDir("exists");
    WriteFileBytes(dir + "/file.obj", "x");
    WriteFileBytes(dir + "/readonly.obj", "x");
    fs::permissions(dir + "/readonly.obj", fs::perms::owner_read);
    fs::create_directory(dir + "/sub.obj");
    // Symbolic links and FIFOs where the file system has them (not on Windows).
    std::error_code noLinks;
    fs::create_symlink(dir + "/file.obj", dir + "/link.obj", noLinks);
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir + "/fifo.obj").c_str(), 0644), 0);
#endif
    struct Case {
        const char* name;
        uint16_t exists;
        bool link;
    };
    if (!noLinks) {
        fs::create_symlink(dir + "/sub.obj", dir + "/dirlink.obj");
        fs::create_symlink(dir + "/gone.obj", dir + "/dangling.obj");
    }
    for (const Case& c : std::vector<Case>{{"file.obj", 1, false},
                                           {"readonly.obj", 1, false},
                                           {"link.obj", 0, true},
                                           {"sub.obj", 0, false},
                                           {"dirlink.obj", 0, true},
                                           {"dangling.obj", 0, true},
#ifndef _WIN32
                                           {"fifo.obj", 0, false},
#endif
                                           {"missing.obj", 0, false}})
        if (!c.link || !noLinks) {
            EXPECT_EQ(FileExists((dir + "/" + c.name).c_str()), c.exists) << c.name;
        }
}

// One library of two modules, opened from outside the output directory.
Library OpenTwoModules(const char* libraryPath) {
    const Library lib = MakeLibrary({{"PRINTF", 0, {"_printf"}}, {"PUTS", 0, {}}});
    WriteFileBytes(libraryPath, lib.bytes);
    libFile = std::fopen(libraryPath, "rb");
    SetCatalogue(lib.modules, lib.objEnd, false);
    topLine = 1;
    cursorRow = 2;
    return lib;
}

struct Operation {
    const char* what;
    void (*run)();
    const char* file;
};
const Operation kOperations[] = {{"export", ExportModule, "PRINTF.obj"},
                                 {"report", WriteReport, "MATH.rep"}};

TEST(ExportConfirm, ExistingFileReplacedOnlyOnYes) {
    struct Case {
        const char* what;
        KeyCode key;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"Y", 0x1559, true},           {"y", 0x1579, true},      {"Enter", 0x1C0D, true},
        {"N", 0x314E, false},          {"Esc", 0x011B, false},   {"Ctrl+Enter", 0x1C0A, false},
        {"grey Enter", 0xE00D, false}, {"Alt+Y", 0x1500, false}, {"Ctrl+J", 0x240A, false},
    };
    const std::string libDir = TempDir("confirm-lib");
    for (const Operation& op : kOperations) {
        for (const Case& c : cases) {
            ScriptedMachine& m = FreshMachine();
            const Library lib = OpenTwoModules((libDir + "/MATH.LIB").c_str());
            libPath = "MATH.LIB";
            const std::string out = TempDir("confirm-out");
            InDirectory here(out);
            WriteFileBytes(op.file, "old contents");
            m.keys = {c.key};
            op.run();
            EXPECT_TRUE(m.keys.empty()) << op.what << ' ' << c.what;
            EXPECT_EQ(ScreenRow(9).substr(32, 24), "File exist. Write over ?")
                << op.what << ' ' << c.what;
            const std::string now = ReadFileBytes(op.file);
            EXPECT_EQ(now != "old contents", c.replaced) << op.what << ' ' << c.what;
            if (!c.replaced) continue;
            if (op.run == ExportModule) {
                EXPECT_EQ(now, lib.bytes.substr(16, lib.modules[1].offset - 16));
            } else {
                EXPECT_EQ(now, "PRINTF\r\nPUTS\r\n");
            }
        }
    }
}

TEST(ExportConfirm, NewFileWrittenWithoutAQuestion) {
    const std::string libDir = TempDir("new-lib");
    for (const Operation& op : kOperations) {
        ScriptedMachine& m = FreshMachine();
        OpenTwoModules((libDir + "/MATH.LIB").c_str());
        libPath = "MATH.LIB";
        const std::string out = TempDir("new-out");
        InDirectory here(out);
        m.keys = {'n'};
        op.run();
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{op.file}) << op.what;
        EXPECT_EQ(m.keys.size(), 1u) << op.what;
        EXPECT_EQ(ScreenRow(9), std::string(80, '\0')) << op.what;
    }
}

// A directory in which nothing can be created, also by root.
std::string UnwritableDirectory() {
    const std::string dir = TempDir("unwritable");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    FILE* probe = std::fopen((dir + "/probe").c_str(), "wb");
    if (probe == nullptr) return dir;
    std::fclose(probe);  // root writes anywhere but into /proc
    fs::remove(dir + "/probe");
    return "/proc";
}

TEST(ExportConfirm, FileThatCannotBeCreatedSaysWhy) {
    const std::string libDir = TempDir("fail-lib");
    for (const Operation& op : kOperations) {
        // The directory refuses new files.
        ScriptedMachine& m = FreshMachine();
        OpenTwoModules((libDir + "/MATH.LIB").c_str());
        libPath = "MATH.LIB";
        const std::string dir = UnwritableDirectory();
        {
            InDirectory here(dir);
            m.keys = {kKeyEsc};
            op.run();
        }
        EXPECT_FALSE(fs::exists(dir + "/" + op.file)) << op.what;
        EXPECT_TRUE(m.keys.empty()) << op.what;
        const std::string line = ErrorBoxLine();
        if (dir == "/proc") {
            // Where nothing can be made, whichever reason the system gives.
            EXPECT_TRUE(line.ends_with(": not written")) << op.what << ": " << line;
        } else {
            EXPECT_EQ(line, "Access denied: not written") << op.what;
            fs::permissions(dir, fs::perms::owner_all);
        }

        // A directory stands where the file would go: it does not count as
        // existing, so nothing is asked, and it cannot be opened as a file.
        const std::string out = TempDir("fail-out");
        fs::create_directory(out + "/" + op.file);
        InDirectory here(out);
        m.keys = {kKeyEsc};
        op.run();
        EXPECT_TRUE(fs::is_directory(op.file)) << op.what;
        EXPECT_TRUE(m.keys.empty()) << op.what;
        EXPECT_EQ(ErrorBoxLine(), "Not a file: not written") << op.what;

        // A folder that is not there.
        libPath = "missing/MATH.LIB";
        m.keys = {kKeyEsc};
        if (op.run == WriteReport) {
            op.run();
            EXPECT_TRUE(m.keys.empty()) << op.what;
            EXPECT_EQ(ErrorBoxLine(), "Cannot create: not written") << op.what;
        }
    }
}

TEST(ExportConfirm, TheLibraryItselfIsNeverWritten) {
    // A plain object file PRINTF.obj whose module PRINTF exports to that very
    // name; a library MATH.rep whose report would be MATH.rep.
    for (const Operation& op : kOperations) {
        ScriptedMachine& m = FreshMachine();
        const std::string dir = TempDir("self");
        InDirectory here(dir);
        const Library lib = OpenTwoModules(op.file);
        libPath = op.file;
        m.keys = {'Y'};
        op.run();
        EXPECT_EQ(ReadFileBytes(op.file), lib.bytes) << op.what;
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{op.file}) << op.what;
        // Nothing was asked: the key closed the error box.
        EXPECT_TRUE(m.keys.empty()) << op.what;
        EXPECT_EQ(ErrorBoxLine(), "Is the library: not written") << op.what;
    }
}

}  // namespace
