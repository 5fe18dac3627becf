// --extract ended by a signal while it writes leaves no new file beside its
// target: the handlers in a child that is signalled with its new file open,
// and the built program stopped in the middle of its write and signalled.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/files/outfile.h"
#include "pc/files/temporary.h"
#include "tests/support/run.h"
#include "tools/omf/omf_writer.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr int kAskedToEnd[] = {SIGTERM, SIGHUP, SIGINT};

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

bool HoldsTemporary(const std::string& dir) {
    for (const std::string& name : Names(dir))
        if (name.rfind(".quorel-", 0) == 0) return true;
    return false;
}

// The child writes part of a file and is signalled with it open: it ends by
// the signal and the folder is empty; a signal ignored when it started stays
// ignored, and the file is written whole; a handler of its own (a harness
// that runs the forms in process, as the fuzzer does) stays in place.
enum class Before { Default, Ignored, Handled };
constexpr int kOwnHandlerExit = 7;

TEST(ExtractSignals, TheNewFileGoesWithTheSignal) {
    for (const int sig : kAskedToEnd) {
        for (const Before before : {Before::Default, Before::Ignored, Before::Handled}) {
            SCOPED_TRACE(std::to_string(sig) + " as " + std::to_string(static_cast<int>(before)));
            const std::string dir = TempDir("ending");
            const std::string target = dir + "/OUT.obj";
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Whatever the test was started with (a background job
                // ignores SIGINT).
                if (before == Before::Handled)
                    signal(sig, [](int) { _exit(kOwnHandlerExit); });
                else
                    signal(sig, before == Before::Ignored ? SIG_IGN : SIG_DFL);
                RemoveTemporaryOnEnding();
                OutputFile out;
                if (!CreateOutput(out, target.c_str())) _exit(3);
                WriteOutput(out, "part", 4);
                kill(getpid(), sig);
                WriteOutput(out, " rest", 5);
                _exit(CommitOutput(out, target.c_str(), nullptr) == WriteResult::Written ? 0 : 4);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            switch (before) {
                case Before::Ignored:
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                    EXPECT_EQ(Names(dir), std::vector<std::string>{"OUT.obj"});
                    EXPECT_EQ(ReadFileBytes(target), "part rest");
                    break;
                case Before::Handled:
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kOwnHandlerExit)
                        << status;
                    break;
                case Before::Default:
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
                    EXPECT_TRUE(Names(dir).empty()) << Names(dir)[0];
                    break;
            }
        }
    }
}

// A library of one module of 32 MB, so that its write lasts long enough to
// be caught.
std::string LargeLibrary() {
    std::string bytes = omf::LibHeader(16, 0, 1) + omf::Theadr("BIG");
    const std::string block(60000, 'x');
    for (int i = 0; i < 560; ++i) bytes += omf::Ledata(1, 0, block);
    bytes += omf::Modend();
    omf::PadTo(bytes, 16);
    return bytes + omf::LibEnd(static_cast<uint32_t>(bytes.size()));
}

// Runs the program's --extract into `out` and stops it while its new file is
// there and the target is not yet: true when it was caught so, false when
// the write ended first (the child is reaped then).
bool StoppedWhileWriting(const std::string& library, const std::string& out, pid_t& child) {
    const std::string target = out + "/BIG.obj";
    std::vector<std::string> args = {QUOREL_BINARY, "--extract", "BIG",
                                     "--output",    target,      library};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The signals at their default actions, whatever the test was started
    // with (a background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : kAskedToEnd) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawned =
        posix_spawn(&child, QUOREL_BINARY, nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << QUOREL_BINARY;
        return false;
    }
    for (;;) {
        int status = 0;
        if (HoldsTemporary(out)) {
            kill(child, SIGSTOP);
            if (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
                if (HoldsTemporary(out) && !fs::exists(target)) return true;
                kill(child, SIGCONT);
            }
        }
        if (waitpid(child, &status, WNOHANG) == child) return false;
    }
}

TEST(ExtractSignals, TheProgramEndedWhileItWritesLeavesNoNewFile) {
    const std::string library = TempDir("ending-lib") + "/BIG.LIB";
    WriteFileBytes(library, LargeLibrary());
    for (const int sig : kAskedToEnd) {
        SCOPED_TRACE(sig);
        const std::string out = TempDir("ending-out");
        pid_t child = 0;
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            fs::remove_all(out);
            fs::create_directory(out);
            caught = StoppedWhileWriting(library, out, child);
        }
        if (!caught) GTEST_SKIP() << "every write ended before it could be stopped";
        kill(child, sig);
        kill(child, SIGCONT);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(Names(out).empty()) << Names(out)[0];
    }
}

}  // namespace
