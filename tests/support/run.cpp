#include "tests/support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
        std::fflush(stdout);
        result.out = testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "the program waited for input the script never gave";
        return result;
    }
    std::fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

RunResult RunBinary(const std::vector<std::string>& args, const std::string& input,
                    const std::string& cwd, const std::vector<std::string>& env) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        close(inPipe[1]);
        close(outPipe[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(QUOREL_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUOREL_BINARY, argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    if (!input.empty()) {
        ssize_t ignored = write(inPipe[1], input.data(), input.size());
        (void)ignored;
    }
    close(inPipe[1]);
    RunResult result;
    char buf[4096];
    for (ssize_t n; (n = read(outPipe[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {
std::filesystem::path ProcessTempRoot() {
    const char* base = std::getenv("TEST_TMPDIR");
    return std::filesystem::path(base ? base : "/tmp") / ("quorel-" + std::to_string(getpid()));
}

// The test program's temporary folder goes when it ends, so runs leave no trace.
void RemoveProcessTempRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(ProcessTempRoot(), ignored);
}
}  // namespace

std::string TempDir(const std::string& name) {
    static const bool cleanup = std::atexit(RemoveProcessTempRoot) == 0;
    (void)cleanup;
    const std::filesystem::path dir = ProcessTempRoot() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
