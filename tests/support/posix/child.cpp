// The built binary as a child process, on POSIX.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/run.h"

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
        // A program that ends without reading its input would end this one
        // by SIGPIPE; the write fails instead (the child keeps its own
        // disposition, set before the fork).
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        ssize_t ignored = write(inPipe[1], input.data(), input.size());
        (void)ignored;
        sigaction(SIGPIPE, &old, nullptr);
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

int ProcessId() {
    return static_cast<int>(getpid());
}

std::filesystem::path HostName(const std::string& name) {
    return std::filesystem::path(name);
}
