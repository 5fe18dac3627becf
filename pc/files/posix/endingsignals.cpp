// The signals that end a run without a terminal remove the new file being
// written (see pc/files/temporary.h). The handler uses only unlink, sigaction and
// raise, all async-signal-safe.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "pc/files/temporary.h"

namespace {
// The signals sent to end a program; a crash is no request, and its core
// shows the state as it was.
constexpr int kAskedToEnd[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM,
                               SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

void OnEnding(int sig) {
    const int saved = errno;
    if (const char* name = TemporaryName(); name != nullptr) unlink(name);
    errno = saved;
    // The handler was reset as it was entered: the signal, raised anew,
    // ends the program by its default action once the handler returns.
    raise(sig);
}
}  // namespace

void RemoveTemporaryOnEnding() {
    for (const int sig : kAskedToEnd) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        // Only a signal at its default action, which would end the program,
        // is taken over: one ignored stays ignored, and a handler of the
        // process's own (a test harness or fuzzer that runs the forms in
        // process) stays in place.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnEnding;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}
