// What stands at the name that F4 or F9 writes, and what is on disk
// afterwards: the library's bytes are the same in every case, nothing is
// written through a link, nothing that could block is opened, and a write
// that fails keeps the old file and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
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

// Sets or clears the immutable attribute (chattr +i); false where the file
// system or the user's rights do not allow it.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// Whether files can be made immutable here (root, and a file system that has it).
bool ImmutableFilesWork() {
    const std::string probe = TempDir("immutable") + "/probe";
    WriteFileBytes(probe, "");
    const bool works = SetImmutable(probe, true);
    SetImmutable(probe, false);
    return works;
}

// A folder in which no new file can be made: without write permission, and
// immutable as well for root, whom permissions do not stop.
void Unwritable(const std::string& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() == 0) SetImmutable(folder, true);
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
        bool asked;              // the overwrite question is shown
        const char* error;       // the error box's line; nullptr: the name then holds the new file
        bool immutable = false;  // needs the immutable attribute (root, a file system with it)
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
    constexpr const char* kNotAFile = "Not a file: not written";
    constexpr const char* kIsLibrary = "Is the library: not written";
    constexpr const char* kReadOnly = "Read-only file: not written";
    const std::vector<Case> cases = {
        {"no file", nothing, {}, false, nullptr},
        {"regular file", regular, {}, true, nullptr},
        {"read-only file",
         [](const Place&, const std::string& name) { ReadOnly(name); },
         {},
         true,
         kReadOnly},
        {"immutable file",
         [](const Place&, const std::string& name) {
             WriteFileBytes(name, "old contents");
             SetImmutable(name, true);
         },
         {},
         true,
         kReadOnly,
         true},
        {"writable file in a folder that cannot be written",
         [](const Place& at, const std::string& name) {
             WriteFileBytes(name, "old contents");
             Unwritable(at.out);
         },
         {},
         true,
         "Access denied: not written"},
        {"symlink to the library", linkToLibrary, {}, false, kNotAFile},
        {"symlink out of the folder",
         [](const Place& at, const std::string& name) {
             fs::create_symlink(at.outside + "/x", name);
         },
         {},
         false,
         kNotAFile},
        {"dangling symlink",
         [](const Place& at, const std::string& name) {
             fs::create_symlink(at.outside + "/gone", name);
         },
         {},
         false,
         kNotAFile},
        {"hard link to the library", hardLinkToLibrary, {}, false, kIsLibrary},
        {"directory",
         [](const Place&, const std::string& name) { fs::create_directory(name); },
         {},
         false,
         kNotAFile},
        {"FIFO",
         [](const Place&, const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); },
         {},
         false,
         kNotAFile},
        {"swapped to a symlink to the library while the question waits", regular, linkToLibrary,
         true, kNotAFile},
        {"swapped to a hard link to the library while the question waits", regular,
         hardLinkToLibrary, true, kIsLibrary},
    };
    const bool immutableWorks = ImmutableFilesWork();
    for (const Operation& op : kOperations) {
        for (const Case& c : cases) {
            const std::string label = std::string(op.what) + ", " + c.what;
            if (c.immutable && !immutableWorks) {
                std::printf(
                    "not run: %s (the immutable attribute needs root and a file system "
                    "that has it)\n",
                    label.c_str());
                continue;
            }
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
            // y for the question, Esc for the error box.
            const std::deque<KeyCode> keys =
                c.asked ? std::deque<KeyCode>{kKeyY, kKeyEsc} : std::deque<KeyCode>{kKeyEsc};
            if (c.swap) {
                m.At(m.ticks + 100, [&](ScriptedMachine& sm) {
                    c.swap(at, op.file);
                    expected = Describe(op.file);
                    sm.keys = keys;
                });
            } else {
                m.keys = keys;
            }
            op.run();
            SetImmutable(at.out, false);
            SetImmutable(op.file, false);
            fs::permissions(at.out, fs::perms::owner_all);

            // Every key was taken: the question's when it was asked, the
            // error box's when there was one.
            EXPECT_EQ(m.keys.size(), c.error != nullptr ? 0u : 1u) << label;
            EXPECT_EQ(ErrorBoxLine(), c.error != nullptr ? c.error
                                      : c.asked          ? "File exist. Write over ?"
                                                         : "")
                << label;
            if (c.error == nullptr) expected = "file of 1 link(s): " + Written(op, lib);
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
            EXPECT_EQ(ErrorBoxLine(), "Disk full: nothing written") << label;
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
            _exit(m.keys.empty() && ErrorBoxLine() == "File too large: not written" ? 0 : 1);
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
    EXPECT_EQ(ErrorBoxLine(), "Read error: nothing written");
    EXPECT_TRUE(FilesIn(at.out).empty());
    std::fclose(libFile);
    libFile = nullptr;
}

// A file system mounted read-only: nothing can be created there.
TEST(ExportTargets, ReadOnlyFileSystemSaysSo) {
    for (const Operation& op : kOperations) {
        ScriptedMachine& m = FreshMachine();
        const Place at{TempDir("rofs-lib"), TempDir("rofs-out"), ""};
        if (mount("tmpfs", at.out.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "mounting a read-only tmpfs needs root: " << std::strerror(errno);
        const Library lib = OpenLibraryIn(at);
        {
            InDirectory here(at.out);
            m.keys = {kKeyEsc};
            op.run();
        }
        EXPECT_TRUE(m.keys.empty()) << op.what;
        EXPECT_EQ(ErrorBoxLine(), "Read-only disk: not written") << op.what;
        ExpectFailure(op, at, lib, "", op.what);
        std::fclose(libFile);
        libFile = nullptr;
        EXPECT_EQ(umount(at.out.c_str()), 0) << op.what << ": " << std::strerror(errno);
    }
}

// A report whose name just fits the system's path limit, in a folder whose
// path is so long that the new file's own name beside it does not; and a
// report whose own name passes the limit of one name.
TEST(ExportTargets, TemporaryNamePastTheLimit) {
    ScriptedMachine& m = FreshMachine();
    const Place at{TempDir("long-lib"), TempDir("long-out"), ""};
    const Library lib = OpenLibraryIn(at);
    InDirectory here(at.out);
    const long limit = pathconf(".", _PC_PATH_MAX);
    ASSERT_GT(limit, 64) << "no path limit to pass";
    // Folders of 200 characters and one shorter, up to the length that
    // leaves room for "M.rep" and its zero.
    std::string folder;
    const std::size_t length = static_cast<std::size_t>(limit) - 1 - std::strlen("M.rep");
    while (folder.size() < length) {
        folder += std::string(std::min<std::size_t>(200, length - folder.size() - 1), 'd') + "/";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
    }
    ASSERT_EQ(folder.size(), length);
    const std::string path = folder + "M.LIB";
    libPath = path.c_str();
    m.keys = {kKeyEsc};
    WriteReport();
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(ErrorBoxLine(), "Name too long: not written");
    EXPECT_TRUE(FilesIn(folder).empty());

    // A report's own name past the limit of one name: the new file beside
    // it is made, but cannot take that name.
    const long nameLimit = pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(nameLimit, 0);
    const std::string longName(static_cast<std::size_t>(nameLimit), 'm');
    libPath = longName.c_str();
    m.keys = {kKeyEsc};
    WriteReport();
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(ErrorBoxLine(), "Name too long: not written");
    // Only the folders of the first case.
    EXPECT_EQ(FilesIn(at.out), std::vector<std::string>{folder.substr(0, folder.find('/'))});
    EXPECT_EQ(ReadFileBytes(at.library()), lib.bytes);
    std::fclose(libFile);
    libFile = nullptr;
}

// What a run killed outright leaves in the folder, and the names beside it
// that only look alike: the next export or report removes the first, only
// where the process is gone, and nothing else.
TEST(ExportTargets, TemporariesOfKilledRunsAreRemoved) {
    // The id of a process that has ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string own = std::to_string(getpid());
    for (const Operation& op : kOperations) {
        FreshMachine();
        const Place at{TempDir("left-lib"), TempDir("left-out"), TempDir("left-outside")};
        WriteFileBytes(at.outside + "/x", "outside");
        const Library lib = OpenLibraryIn(at);
        InDirectory here(at.out);
        const std::vector<std::string> removed = {".quorel-" + dead + "-1.tmp",
                                                  ".quorel-" + dead + "-17.tmp"};
        std::vector<std::string> kept = {
            ".quorel-" + own + "-99.tmp",  // this very process's
            ".quorel-1-1.tmp",             // a process that runs (init)
            ".quorel-" + dead + "-1.tmp.bak",
            "quorel-" + dead + "-1.tmp",
            ".quorel-" + dead + "-01.tmp",
            ".quorel-0" + dead + "-1.tmp",
            ".quorel-" + dead + "-.tmp",
            ".quorel-" + dead + "-1.TMP",
            ".quorel-" + dead + "-1-2.tmp",
            ".quorel-" + dead + ".tmp",
            ".quorel-" + dead + "-1x.tmp",
            ".quorel-" + dead + "-99999999999.tmp",
            ".quorel-4294967295-1.tmp",  // no process id here: kill() would take it for all
            ".quorel-2147483649-1.tmp",  // ... or for a process group
        };
        for (const std::string& name : removed) WriteFileBytes(name, "left");
        for (const std::string& name : kept) WriteFileBytes(name, "kept");
        const std::string directory = ".quorel-" + dead + "-2.tmp";
        const std::string link = ".quorel-" + dead + "-3.tmp";
        fs::create_directory(directory);
        fs::create_symlink(at.outside + "/x", link);
        kept.insert(kept.end(), {directory, link});
        if (geteuid() == 0) {
            // Another user's file, left where this user may remove it.
            const std::string others = ".quorel-" + dead + "-4.tmp";
            WriteFileBytes(others, "kept");
            ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
            kept.push_back(others);
        }
        op.run();
        std::vector<std::string> expected = kept;
        expected.push_back(op.file);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(at.out), expected) << op.what;
        EXPECT_EQ(ReadFileBytes(op.file), Written(op, lib)) << op.what;
        EXPECT_EQ(ReadFileBytes(at.outside + "/x"), "outside") << op.what;
        std::fclose(libFile);
        libFile = nullptr;
    }
}

}  // namespace
