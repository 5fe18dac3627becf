// The library is only ever read: a whole session of exports and reports next
// to the library, overwrites answered yes, leaves its bytes, its mode and its
// time of change as they were; a read-only library opens, and a writable one
// whose name an output file takes is not written either.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/pc.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tools/omf/omf_writer.h"

namespace {

struct Session {
    const char* label;
    std::string libName;  // the library's file name, typed as argument 1
    std::string options;
    mode_t mode;                     // the library's permissions: read-only, or writable so that
                                     // only the program's care keeps an output off it
    std::vector<KeyCode> keys;       // Esc at the end is added
    std::vector<std::string> files;  // the directory afterwards, sorted
};

const omf::Library kLib = omf::BuildLibrary(
    {{"ONE", {"_one", "@C@two"}, {"_ext"}}, {"TWO.C", {"_two"}, {}}, {"PRINTF", {"_printf"}, {}}},
    16);

std::vector<Session> Sessions() {
    return {
        {"exportsAndReports",
         "MATH.LIB",
         "/ed",
         0444,
         {kKeyF4, kKeyDown, kKeyF4, kKeyF3, kKeyDown, kKeyF4, kKeyF9, kKeyF9, kKeyY, kKeyAltF2,
          kKeyF5, kKeyF9, kKeyEnter, kKeyAltF3, kKeyEnter, kKeyF4, kKeyY, kKeyF9, kKeyY},
         {"MATH.LIB", "MATH.rep", "ONE.obj", "TWO_C.obj"}},
        // The export of module PRINTF is PRINTF.obj: the library itself.
        {"exportNamedLikeTheLibrary",
         "PRINTF.obj",
         "",
         0644,
         {kKeyDown, kKeyDown, kKeyF4, kKeyY, kKeyF4, kKeyY, kKeyF3, kKeyF4, kKeyY},
         {"PRINTF.obj"}},
        // The report of MATH.rep is MATH.rep: the library itself.
        {"reportNamedLikeTheLibrary",
         "MATH.rep",
         "",
         0644,
         {kKeyF9, kKeyY, kKeyF3, kKeyF9, kKeyY},
         {"MATH.rep"}},
    };
}

class ReadOnlySession : public testing::TestWithParam<Session> {};

TEST_P(ReadOnlySession, LeavesTheLibraryAsItWas) {
    const Session& s = GetParam();
    const std::string dir = TempDir(std::string("readonly-") + s.label);
    const std::string path = dir + "/" + s.libName;
    WriteFileBytes(path, kLib.bytes);
    ASSERT_EQ(chmod(path.c_str(), s.mode), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const auto writtenBefore = std::filesystem::last_write_time(path);

    // Exports go to the current directory, and the report is named after the
    // path as typed: the session runs in the library's directory.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ScriptedMachine& m = FreshMachine();
    for (KeyCode k : s.keys) m.keys.push_back(k);
    m.keys.push_back(kKeyEsc);
    std::vector<std::string> args{s.libName};
    if (!s.options.empty()) args.push_back(s.options);
    const RunResult r = RunInProcess(args);
    std::filesystem::current_path(home);

    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(m.keys.empty()) << "keys left unread";
    EXPECT_EQ(ReadFileBytes(path), kLib.bytes);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(std::filesystem::last_write_time(path), writtenBefore);

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files.push_back(entry.path().filename().string());
        EXPECT_GT(entry.file_size(), 0u) << files.back();
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, s.files);
}

INSTANTIATE_TEST_SUITE_P(Robustness, ReadOnlySession, testing::ValuesIn(Sessions()),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
