// The new files that killed runs left in a folder, on Windows: the next new
// file's creation removes those of a process that has ended, and nothing
// else.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/files/outfile.h"
#include "pc/files/tempname.h"
#include "pc/files/temporary.h"
#include "pc/files/windows/widename.h"
#include "tests/support/run.h"
#include "tests/viewer/search_fixture.h"

namespace {

// The id of a process that has ended: the program run once with --version,
// with no console (so that it waits for no key before it ends).
DWORD EndedProcessId() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + QUOREL_BINARY + "\" --version";
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process))
        return 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

TEST(LeftTemporaries, OnlyThoseOfEndedProcessesAreRemoved) {
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u) << "the program could not be started";
    const std::string dir = TempDir("left") + "\\";
    const std::string own = TemporaryFileName("", GetCurrentProcessId(), 99);
    const std::vector<std::string> removed = {TemporaryFileName("", ended, 1),
                                              TemporaryFileName("", ended, 17)};
    const std::vector<std::string> kept = {
        own,
        ".quorel-" + std::to_string(ended) + "-01.tmp",
        ".quorel-" + std::to_string(ended) + "-1.tmp.bak",
        "quorel-" + std::to_string(ended) + "-1.tmp",
    };
    for (const std::string& name : removed) WriteFileBytes(dir + name, "left");
    for (const std::string& name : kept) WriteFileBytes(dir + name, "kept");
    const std::string readOnly = TemporaryFileName("", ended, 3);
    WriteFileBytes(dir + readOnly, "kept");
    SetFileAttributesA((dir + readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA((dir + TemporaryFileName("", ended, 4)).c_str(), nullptr);

    OutputFile out;
    ASSERT_TRUE(CreateOutput(out, (dir + "OUT.obj").c_str()));
    WriteOutput(out, "module", 6);
    EXPECT_EQ(CommitOutput(out, (dir + "OUT.obj").c_str(), nullptr), WriteResult::Written);

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {readOnly, TemporaryFileName("", ended, 4), "OUT.obj"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir), expected);
    SetFileAttributesA((dir + readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What the handler of Ctrl+C does: the new file, still open, is known by
// its name and can be removed; it is gone then, and nothing takes the
// target's name.
TEST(LeftTemporaries, TheOpenNewFileCanBeRemovedByItsKeptName) {
    const std::string dir = TempDir("ctrlc") + "\\";
    OutputFile out;
    ASSERT_TRUE(CreateOutput(out, (dir + "OUT.obj").c_str()));
    WriteOutput(out, "part", 4);
    const char* kept = TemporaryName();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept), out.temporary);
    EXPECT_TRUE(DeleteFileW(FileApiName(kept).c_str())) << GetLastError();
    WriteOutput(out, " rest", 5);
    EXPECT_NE(CommitOutput(out, (dir + "OUT.obj").c_str(), nullptr), WriteResult::Written);
    EXPECT_EQ(TemporaryName(), nullptr);
    EXPECT_TRUE(FilesIn(dir).empty());
}

}  // namespace
