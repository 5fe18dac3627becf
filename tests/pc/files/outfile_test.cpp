// The host's output files: what a name stands for, a new file written beside
// its target and put in its place only whole, and a target that changed
// while the file was written.
#include "pc/files/outfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/viewer/search_fixture.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Decides what the name FILE means in the table below when only "file" exists.
constexpr bool kCaseBlind = true;  // names differing in case only are one file
#else
constexpr bool kCaseBlind = false;
#endif

TEST(OutputNames, KindOfEachName) {
    const std::string dir = TempDir("kinds");
    // The names in this test are relative, so the folder must be the current one before the first
    // file is made.
    InDirectory here(dir);
    WriteFileBytes("file", "x");
    WriteFileBytes("readonly", "x");
    fs::permissions("readonly", fs::perms::owner_read | fs::perms::group_read);
    WriteFileBytes("library", "LIB");
    // A second name for the same file. It must be recognised as the library although its name
    // differs, since writing to it would change the library itself.
    fs::create_hard_link("library", "hardlink");
    fs::create_directory("sub");
#ifndef _WIN32
    // A link is judged as a link, not by what it leads to: one to the library, to a plain file or
    // to a folder gives Other. The dangling one does too, and not None, because the name itself is
    // taken.
    fs::create_symlink("library", "liblink");
    fs::create_symlink("file", "link");
    fs::create_symlink("sub", "dirlink");
    fs::create_symlink("gone", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
#endif
    // KindOfName tells the library by comparing a name with this open file, so it must stay open
    // until the table is done.
    FILE* library = std::fopen("library", "rb");
    ASSERT_NE(library, nullptr);
    struct Case {
        const char* name;
        NameKind kind;
    };
    for (const Case& c : std::vector<Case>{{"missing", NameKind::None},
                                           {"sub/missing", NameKind::None},
                                           {"file", NameKind::File},
                                           {"readonly", NameKind::ReadOnlyFile},
                                           {"library", NameKind::Library},
                                           {"hardlink", NameKind::Library},
                                           {"sub", NameKind::Other},
#ifdef _WIN32
                                           {"NUL", NameKind::Other},
                                           {"CON", NameKind::Other},
#else
                                           {"liblink", NameKind::Other},
                                           {"link", NameKind::Other},
                                           {"dirlink", NameKind::Other},
                                           {"dangling", NameKind::Other},
                                           {"fifo", NameKind::Other},
                                           {"/dev/null", NameKind::Other},
                                           {"file/inside",
                                            NameKind::None},  // leads nowhere: the create tells why
#endif
                                           {"FILE", kCaseBlind ? NameKind::File : NameKind::None}})
        EXPECT_EQ(KindOfName(c.name, library), c.kind) << c.name;
    // Without the library to tell apart, it is an ordinary file.
    EXPECT_EQ(KindOfName("library", nullptr), NameKind::File);
    std::fclose(library);
}

TEST(OutputFiles, WrittenBesideTheTargetThenPutInItsPlace) {
    // The target in the current folder and in a folder of its own: the new
    // file stands beside it until the commit, and the old one is untouched.
    struct Case {
        const char* target;
        const char* folder;
        // In the second case this is just "sub": a new file made in the current folder instead of
        // beside the target, and left there, would show up here.
        std::vector<std::string> top;  // the current folder afterwards
    };
    for (const Case& c :
         std::vector<Case>{{"OUT.rep", ".", {"OUT.rep", "sub"}}, {"sub/OUT.rep", "sub", {"sub"}}}) {
        const std::string dir = TempDir("commit");
        InDirectory here(dir);
        fs::create_directory("sub");
        WriteFileBytes(c.target, "old contents");
#ifndef _WIN32
        // A mode with group read but nothing for others, so the check after the commit can tell
        // that the new file took over the mode of the one it replaced.
        ASSERT_EQ(chmod(c.target, 0640), 0);
#endif
        // Taken with the old target in place: one more entry is expected while writing, and
        // exactly this list again after the commit.
        const std::vector<std::string> before = FilesIn(c.folder);

        OutputFile out;
        ASSERT_TRUE(CreateOutput(out, c.target)) << c.target;
        WriteOutput(out, "new ", 4);
        WriteOutput(out, "contents", 8);
        // Both writes are done, yet the target's name still gives the old bytes, so a run that
        // stops here loses nothing.
        EXPECT_EQ(ReadFileBytes(c.target), "old contents") << c.target;
        EXPECT_EQ(FilesIn(c.folder).size(), before.size() + 1) << c.target;

        // There is no library to protect in this test, so null is passed for it.
        EXPECT_EQ(CommitOutput(out, c.target, nullptr), WriteResult::Written) << c.target;
        EXPECT_EQ(ReadFileBytes(c.target), "new contents") << c.target;
#ifndef _WIN32
        // 0640 is owner read and write plus group read. The mask leaves out bits beyond the
        // ordinary permissions.
        EXPECT_EQ(fs::status(c.target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << c.target;
#endif
        EXPECT_EQ(FilesIn(c.folder), before) << c.target;
        EXPECT_EQ(FilesIn("."), c.top) << c.target;
    }
}

TEST(OutputFiles, FolderThatDoesNotExistCreatesNothing) {
    const std::string dir = TempDir("nofolder");
    InDirectory here(dir);
    OutputFile out;
    EXPECT_FALSE(CreateOutput(out, "missing/OUT.obj"));
    // The reason stays in the object, so a caller that gets false can still choose the failure
    // line to show.
    EXPECT_EQ(out.fault, WriteResult::NotCreated);
    // The missing folder is not made on the way either.
    EXPECT_TRUE(FilesIn(dir).empty());
}

// Every failure has its one line, and the line fits the error box.
TEST(OutputFiles, EveryFailureHasALineThatFitsTheBox) {
    constexpr std::size_t kBoxText = 28;  // the error box's inner width
    // Success has no line, so null here means there is nothing to report.
    EXPECT_EQ(FailureLine(WriteResult::Written), nullptr);
    std::vector<std::string> seen;
    // Walks the results by number from NotAFile to SourceDamaged, which relies on the values
    // between them being consecutive. A result added after SourceDamaged would not be reached, so
    // the upper bound must move with it.
    for (int r = static_cast<int>(WriteResult::NotAFile);
         r <= static_cast<int>(WriteResult::SourceDamaged); ++r) {
        const char* line = FailureLine(static_cast<WriteResult>(r));
        // Asserted, because building a string from a null pointer is undefined.
        ASSERT_NE(line, nullptr) << "result " << r;
        const std::string text(line);
        EXPECT_LE(text.size(), kBoxText) << text;
        EXPECT_TRUE(text.ends_with(": not written") || text.ends_with(": nothing written")) << text;
        // Compared with the lines of the earlier results before this one is added, so two results
        // sharing a line make the test fail.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
        seen.push_back(text);
    }
}

TEST(OutputFiles, TargetTakenMeanwhileIsLeftAsItStands) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table capture nothing. They use relative
        // names and rely on the case's folder being the current one when they run.
        void (*take)();  // what comes to stand at OUT.obj while the file is written
        WriteResult result;
        // The word "directory" or "link" for those two kinds, otherwise the contents of the file
        // that stands there.
        const char* after;
    };
    const std::vector<Case> cases = {
        {"directory", [] { fs::create_directory("OUT.obj"); }, WriteResult::NotAFile, "directory"},
#ifndef _WIN32
        {"link out of the folder", [] { fs::create_symlink("../elsewhere/x", "OUT.obj"); },
         WriteResult::NotAFile, "link"},
#endif
        {"hard link to the library", [] { fs::create_hard_link("LIB", "OUT.obj"); },
         WriteResult::IsLibrary, "LIB"},
        {"read-only file",
         [] {
             WriteFileBytes("OUT.obj", "kept");
             // The contents are written first; after this the file could not be opened for writing
             // by an ordinary user.
             fs::permissions("OUT.obj", fs::perms::owner_read);
         },
         WriteResult::ReadOnlyFile, "kept"},
    };
    for (const Case& c : cases) {
        const std::string dir = TempDir("taken");
        InDirectory here(dir);
        WriteFileBytes("LIB", "LIB");
        FILE* library = std::fopen("LIB", "rb");
        ASSERT_NE(library, nullptr);
        OutputFile out;
        ASSERT_TRUE(CreateOutput(out, "OUT.obj")) << c.what;
        WriteOutput(out, "module", 6);
        // Runs between create and commit. The name was free when the output was created, so only a
        // check made by the commit itself can notice what stands there now.
        c.take();
        // The library is still open here because the commit needs it to recognise the hard link;
        // it is closed only afterwards.
        EXPECT_EQ(CommitOutput(out, "OUT.obj", library), c.result) << c.what;
        std::fclose(library);
        // The new file beside the target must be gone after a refused commit, which leaves only
        // these two names.
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"LIB", "OUT.obj"})) << c.what;
        // In the hard link case OUT.obj and LIB are one file, so anything written through the
        // target would show here.
        EXPECT_EQ(ReadFileBytes("LIB"), "LIB") << c.what;
        // The link is tested first, through symlink_status, which does not follow it. The other
        // two checks would follow the link to a place that does not exist.
        const std::string after = fs::is_symlink(fs::symlink_status("OUT.obj")) ? "link"
                                  : fs::is_directory("OUT.obj")                 ? "directory"
                                                                : ReadFileBytes("OUT.obj");
        EXPECT_EQ(after, c.after) << c.what;
    }
}

}  // namespace
