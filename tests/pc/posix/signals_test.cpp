// Signals that end the program while it writes a file: the new file beside
// the target goes with the program, and the target is what it was before
// the signal (the old file, or the new one once it was put in place).
#include "pc/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "pc/files/outfile.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

TEST(EndingSignals, TakeAHalfWrittenFileAlong) {
    struct Case {
        const char* what;
        int signal;
        bool committed;        // the new file was put in place before the signal
        const char* contents;  // of the target afterwards
    } cases[] = {
        {"SIGTERM while writing", SIGTERM, false, "old"},
        {"SIGHUP while writing", SIGHUP, false, "old"},
        {"SIGTERM after the file was put in place", SIGTERM, true, "new module"},
    };
    for (const Case& c : cases) {
        const std::string dir = TempDir("ending");
        const std::string target = dir + "/OUT.obj";
        WriteFileBytes(target, "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallTerminalSignals(open("/dev/null", O_WRONLY), termios{});
            OutputFile out;
            if (!CreateOutput(out, target.c_str())) _exit(2);
            WriteOutput(out, "new module", 10);
            if (c.committed && CommitOutput(out, target.c_str(), nullptr) != WriteResult::Written)
                _exit(3);
            raise(c.signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << c.what << ": status " << status;
        EXPECT_EQ(NamesIn(dir), std::set<std::string>{"OUT.obj"}) << c.what;
        EXPECT_EQ(ReadFileBytes(target), c.contents) << c.what;
    }
}

}  // namespace
