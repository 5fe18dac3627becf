// What stands at the name that F4 or F9 writes, and what is on disk
// afterwards: the library's bytes are the same in every case, nothing is
// written through a link, nothing that could block is opened, and a write
// that fails keeps the old file and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/scripted.h"
#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "viewer/export.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

struct Operation {
    const char* what;
    void (*run)();
    const char* file;
};
const Operation kOperations[] = {{"F4", ExportModule, "PRINTF.obj"},
                                 {"F9", WriteReport, "MATH.rep"}};

// The folders of one case: the library's, the output's (the current
// directory), and one outside both that links may point into.
struct Place {
    std::string lib, out, outside;
    std::string library() const { return lib + "/MATH.LIB"; }
};

// A library of two modules opened from its own folder, as the scan leaves it.
Library OpenLibraryIn(const Place& at) {
    const Library lib = MakeLibrary({{"PRINTF", 0, {"_printf"}}, {"PUTS", 0, {}}});
    WriteFileBytes(at.library(), lib.bytes);
    libFile = std::fopen(at.library().c_str(), "rb");
    SetCatalogue(lib.modules, lib.objEnd, false);
    libPath = "MATH.LIB";
    topLine = 1;
    cursorRow = 2;
    return lib;
}

// What the new file holds: the first module's bytes, or the folded list.
std::string Written(const Operation& op, const Library& lib) {
    if (op.run == WriteReport) return "PRINTF\r\nPUTS\r\n";
    return lib.bytes.substr(lib.modules[0].offset, lib.modules[1].offset - lib.modules[0].offset);
}

// A name as it stands, link not followed.
std::string Describe(const std::string& path) {
    const fs::file_status s = fs::symlink_status(path);
    switch (s.type()) {
        case fs::file_type::not_found:
            return "missing";
        case fs::file_type::symlink:
            return "link to " + fs::read_symlink(path).string();
        case fs::file_type::directory:
            return "directory";
        case fs::file_type::fifo:
            return "fifo";
        case fs::file_type::regular:
            return "file of " + std::to_string(fs::hard_link_count(path)) +
                   " link(s): " + ReadFileBytes(path);
        default:
            return "other";
    }
}

void ReadOnly(const std::string& name) {
    WriteFileBytes(name, "old contents");
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST(ExportTargets, WhatIsOnDiskAfterwards) {
    struct Case {
        const char* what;
        // Makes what stands at the name before the key is pressed.
        std::function<void(const Place&, const std::string&)> prepare;
        // Changes it while the question waits; empty when nothing changes.
        std::function<void(const Place&, const std::string&)> swap;
        bool asked;     // the overwrite question is shown
        bool replaced;  // the name then holds the new file; otherwise it stays as it was
    };
    const auto nothing = [](const Place&, const std::string&) {};
    const auto regular = [](const Place&, const std::string& name) {
        WriteFileBytes(name, "old contents");
    };
    const auto linkToLibrary = [](const Place& at, const std::string& name) {
        fs::remove(name);
        fs::create_symlink(at.library(), name);
    };
    const auto hardLinkToLibrary = [](const Place& at, const std::string& name) {
        fs::remove(name);
        fs::create_hard_link(at.library(), name);
    };
    const std::vector<Case> cases = {
        {"no file", nothing, {}, false, true},
        {"regular file", regular, {}, true, true},
        {"read-only file",
         [](const Place&, const std::string& name) { ReadOnly(name); },
         {},
         true,
         false},
        {"symlink to the library", linkToLibrary, {}, false, false},
        {"symlink out of the folder",
         [](const Place& at, const std::string& name) {
             fs::create_symlink(at.outside + "/x", name);
         },
         {},
         false,
         false},
        {"dangling symlink",
         [](const Place& at, const std::string& name) {
             fs::create_symlink(at.outside + "/gone", name);
         },
         {},
         false,
         false},
        {"hard link to the library", hardLinkToLibrary, {}, false, false},
        {"directory",
         [](const Place&, const std::string& name) { fs::create_directory(name); },
         {},
         false,
         false},
        {"FIFO",
         [](const Place&, const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); },
         {},
         false,
         false},
        {"swapped to a symlink to the library while the question waits", regular, linkToLibrary,
         true, false},
        {"swapped to a hard link to the library while the question waits", regular,
         hardLinkToLibrary, true, false},
    };
    for (const Operation& op : kOperations) {
        for (const Case& c : cases) {
            const std::string label = std::string(op.what) + ", " + c.what;
            ScriptedMachine& m = FreshMachine();
            const Place at{TempDir("targets-lib"), TempDir("targets-out"),
                           TempDir("targets-outside")};
            WriteFileBytes(at.outside + "/x", "outside");
            const Library lib = OpenLibraryIn(at);
            InDirectory here(at.out);
            c.prepare(at, op.file);
            // A FIFO is held open for reading, so that a wrong open for
            // writing would not hang the test but show as bytes in it.
            const int fifo =
                c.what == std::string("FIFO") ? open(op.file, O_RDONLY | O_NONBLOCK) : -1;
            std::string expected = Describe(op.file);
            if (c.swap) {
                m.At(m.ticks + 100, [&](ScriptedMachine& sm) {
                    c.swap(at, op.file);
                    expected = Describe(op.file);
                    sm.keys.push_back(kKeyY);
                });
            } else {
                m.keys = {kKeyY};
            }
            op.run();

            EXPECT_EQ(m.keys.empty(), c.asked) << label;
            EXPECT_EQ(ScreenRow(9).substr(32, 24),
                      c.asked ? "File exist. Write over ?" : std::string(24, '\0'))
                << label;
            if (c.replaced) expected = "file of 1 link(s): " + Written(op, lib);
            EXPECT_EQ(Describe(op.file), expected) << label;
            EXPECT_EQ(FilesIn(at.out), std::vector<std::string>{op.file}) << label;
            EXPECT_EQ(FilesIn(at.outside), std::vector<std::string>{"x"}) << label;
            EXPECT_EQ(ReadFileBytes(at.outside + "/x"), "outside") << label;
            EXPECT_EQ(ReadFileBytes(at.library()), lib.bytes) << label;
            if (fifo >= 0) {
                char byte;
                EXPECT_LE(read(fifo, &byte, 1), 0) << label;
                close(fifo);
            }
            std::fclose(libFile);
            libFile = nullptr;
        }
    }
}

// After a write that failed: the old file (`old`, empty for none) stays as it
// was, no new file is left, and the library is untouched.
void ExpectFailure(const Operation& op, const Place& at, const Library& lib, const std::string& old,
                   const std::string& label) {
    EXPECT_EQ(FilesIn(at.out),
              old.empty() ? std::vector<std::string>{} : std::vector<std::string>{op.file})
        << label;
    if (!old.empty()) {
        EXPECT_EQ(ReadFileBytes(at.out + "/" + op.file), old) << label;
    }
    EXPECT_EQ(ReadFileBytes(at.library()), lib.bytes) << label;
}

std::string ErrorLine() {
    const std::string row = ScreenRow(9);
    const std::string line = row.substr(32, 28);
    return line.substr(0, line.find_last_not_of(std::string(" \0", 2)) + 1);
}

TEST(ExportTargets, FullFileSystemKeepsTheOldFile) {
    for (const Operation& op : kOperations) {
        for (const bool existing : {true, false}) {
            const std::string label = std::string(op.what) + (existing ? ", old file" : ", new");
            ScriptedMachine& m = FreshMachine();
            const Place at{TempDir("full-lib"), TempDir("full-out"), ""};
            if (mount("tmpfs", at.out.c_str(), "tmpfs", 0, "size=64k") != 0)
                GTEST_SKIP() << "mounting a small tmpfs needs root: " << std::strerror(errno);
            const Library lib = OpenLibraryIn(at);
            {
                InDirectory here(at.out);
                if (existing) WriteFileBytes(op.file, "old contents");
                // Every block taken: the new file can be created, but not written.
                WriteFileBytes("filler", std::string(64 * 1024, 'f'));
                m.keys =
                    existing ? std::deque<KeyCode>{kKeyY, kKeyEsc} : std::deque<KeyCode>{kKeyEsc};
                op.run();
                fs::remove("filler");
            }
            EXPECT_TRUE(m.keys.empty()) << label;
            EXPECT_EQ(ErrorLine(), "Disk full: nothing written") << label;
            ExpectFailure(op, at, lib, existing ? "old contents" : "", label);
            std::fclose(libFile);
            libFile = nullptr;
            EXPECT_EQ(umount(at.out.c_str()), 0) << label << ": " << std::strerror(errno);
        }
    }
}

// The file size limit is met in a child, with SIGXFSZ ignored as the program
// ignores it: the write fails with EFBIG instead of ending the process.
TEST(ExportTargets, FileSizeLimitKeepsTheOldFile) {
    for (const Operation& op : kOperations) {
        ScriptedMachine& m = FreshMachine();
        const Place at{TempDir("limit-lib"), TempDir("limit-out"), ""};
        const Library lib = OpenLibraryIn(at);
        WriteFileBytes(at.out + "/" + op.file, "old contents");
        m.keys = {kKeyY, kKeyEsc};
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8, 8};
            setrlimit(RLIMIT_FSIZE, &limit);
            fs::current_path(at.out);
            op.run();
            _exit(m.keys.empty() && ErrorLine() == "File too large: not written" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << op.what << ": the child did not show the error box (status " << status << ")";
        ExpectFailure(op, at, lib, "old contents", op.what);
        std::fclose(libFile);
        libFile = nullptr;
    }
}

// A library that can no longer be read: the export is not left half done.
TEST(ExportTargets, UnreadableLibraryWritesNoExport) {
    ScriptedMachine& m = FreshMachine();
    const Place at{TempDir("unread-lib"), TempDir("unread-out"), ""};
    const Library lib = OpenLibraryIn(at);
    std::fclose(libFile);
    libFile = std::fopen(at.lib.c_str(), "rb");  // a folder: each read fails
    ASSERT_NE(libFile, nullptr);
    InDirectory here(at.out);
    m.keys = {kKeyEsc};
    ExportModule();
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(ErrorLine(), "Write error: nothing written");
    EXPECT_TRUE(FilesIn(at.out).empty());
    std::fclose(libFile);
    libFile = nullptr;
}

}  // namespace
