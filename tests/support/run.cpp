/*
 * Runs the program inside the test process and gives tests their files. RunInProcess builds an
 * argument list, calls StartUp and turns its closing exception into an exit code with the captured
 * output. TempDir hands out empty folders under one root per process, removed at exit.
 */
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/startup.h"
#include "pc/scripted.h"

RunResult RunInProcess(const std::vector<std::string>& args) {
    std::vector<std::string> storage{"quorel"};
    storage.insert(storage.end(), args.begin(), args.end());
    // The pointers are taken only once `storage` is complete, since a later insertion could move
    // the strings.
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    RunResult result;
    testing::internal::CaptureStdout();
    try {
        StartUp(static_cast<int>(storage.size()), argv.data());
    } catch (const ProgramEnded& end) {
        result.exitCode = end.code;
    } catch (const ScriptStalled&) {
        // Text still in the stdio buffer would miss the capture. The capture is also ended on this
        // path, or it would run on into the next test.
        std::fflush(stdout);
        result.out = testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "the program waited for input the script never gave";
        return result;
    }
    std::fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

namespace {
std::filesystem::path ProcessTempRoot() {
    const char* base = std::getenv("TEST_TMPDIR");
    const std::filesystem::path root =
        base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    // The process id keeps test programs running at the same time out of each other's folders.
    return root / ("quorel-" + std::to_string(ProcessId()));
}

// Removes a folder with everything in it. Read-only files are made writable
// first: Windows deletes no read-only file.
void RemoveTree(const std::filesystem::path& dir, std::error_code& error) {
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
    // A folder that doesn't exist yet fails the walk, which is no error here; only the result of
    // remove_all counts.
    error.clear();
    fs::remove_all(dir, error);
}

// The test program's temporary folder goes when it ends, so runs leave no trace.
void RemoveProcessTempRoot() {
    std::error_code ignored;
    RemoveTree(ProcessTempRoot(), ignored);
}
}  // namespace

std::string TempDir(const std::string& name) {
    // A static is set once, so the clean-up is registered on the first call only.
    static const bool cleanup = std::atexit(RemoveProcessTempRoot) == 0;
    (void)cleanup;
    const std::filesystem::path dir = ProcessTempRoot() / name;
    std::error_code error;
    RemoveTree(dir, error);
    if (error) throw std::filesystem::filesystem_error("cannot empty", dir, error);
    std::filesystem::create_directories(dir);
    return dir.string();
}


std::string ReadFileBytes(const std::string& path) {
    // Binary mode keeps line ends as they are; a file that can't be opened reads as empty.
    std::ifstream in(HostName(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(HostName(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
