// The handlers use only async-signal-safe calls: write, poll, fcntl, ioctl,
// clock_gettime, tcgetpgrp, tcflush, tcsetattr, unlink, sigaction,
// sigprocmask and raise. The reset bytes are copied into a static buffer with
// the handled signals blocked, so a handler never sees half an update.
#include "pc/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "pc/files/temporary.h"
#include "pc/linuxconsole/keyboard.h"

namespace {
// Every signal whose default action ends the process, but SIGKILL, SIGSTOP
// and SIGXFSZ: the program gives the terminal back first and then ends by
// the signal all the same. The real-time signals (SIGRTMIN to SIGRTMAX) end
// it too and are added at run time.
constexpr int kEnding[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGTRAP, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Signals that a faulting instruction raises again when the handler returns.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Signals that stop the program after it gave the terminal back.
constexpr int kStopping[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kSignalSlots = 128;
// How long a handler waits for a terminal that reads nothing before it
// discards what is still queued for it.
constexpr int kGiveBackMs = 200;

int ttyFd = -1;
termios savedModes{};
char resetBytes[512];
volatile sig_atomic_t resetLength = 0;
volatile sig_atomic_t gaveBack = 0;
int wakePipe[2] = {-1, -1};
// What each ending signal did before the terminal was taken: the default
// action, or a handler of the runtime's (a sanitizer's) to hand on to.
struct sigaction previous[kSignalSlots];

// Whether the terminal belongs to another job of the shell now (this one
// was put in the background): its modes and screen are not this program's
// to change.
bool TerminalOfAnotherJob() {
    const pid_t owner = tcgetpgrp(ttyFd);
    return owner > 0 && owner != getpgrp();
}

// Milliseconds since some fixed time, from a clock a handler may read.
int64_t HandlerMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes the reset bytes without ever blocking: while the terminal reads
// nothing (a stalled link, a frozen emulator) the output queue is full, so
// after kGiveBackMs the output still queued (the rest of a frame) is
// discarded to make room, and the reset bytes are tried once more; they
// reach the terminal when it reads again. The terminal's modes are restored
// in any case.
void GiveBackFromHandler() {
    const int saved = errno;
    // Writing or setting the modes from the background would stop the
    // program in the middle of this.
    sigset_t jobControl, old;
    sigemptyset(&jobControl);
    sigaddset(&jobControl, SIGTTOU);
    sigaddset(&jobControl, SIGTTIN);
    sigprocmask(SIG_BLOCK, &jobControl, &old);
    if (!TerminalOfAnotherJob()) {
        const int flags = fcntl(ttyFd, F_GETFL);
        if (flags != -1) fcntl(ttyFd, F_SETFL, flags | O_NONBLOCK);
        const int64_t deadline = HandlerMs() + kGiveBackMs;
        bool flushed = false;
        ssize_t off = 0;
        while (off < resetLength) {
            const ssize_t n =
                write(ttyFd, resetBytes + off, static_cast<size_t>(resetLength - off));
            if (n > 0) {
                off += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || flushed) break;
            const int64_t left = deadline - HandlerMs();
            if (left > 0) {
                pollfd out = {ttyFd, POLLOUT, 0};
                poll(&out, 1, static_cast<int>(left));
            } else {
                tcflush(ttyFd, TCOFLUSH);
                flushed = true;
            }
        }
        tcsetattr(ttyFd, TCSANOW, &savedModes);
        if (flags != -1) fcntl(ttyFd, F_SETFL, flags);
    }
    // The console's keyboard mode is this program's in any case: whoever
    // has the console next needs its keys translated again.
    PauseLinuxConsoleKeyboard();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
}

void Wake(char what) {
    const int saved = errno;
    if (write(wakePipe[1], &what, 1) < 0) {
        // The pipe is full: the main code has news to read already.
    }
    errno = saved;
}

bool IsFault(int sig, const siginfo_t* info) {
    if (info == nullptr || info->si_code <= 0) return false;  // sent by a process
    for (int f : kFaults)
        if (f == sig) return true;
    return false;
}

void OnEnding(int sig, siginfo_t* info, void*) {
    GiveBackFromHandler();
    // A file half written is not left behind beside its target.
    const int saved = errno;
    if (const char* name = TemporaryName(); name != nullptr) unlink(name);
    errno = saved;
    // The earlier action takes over: the default ends the program by this
    // signal, a runtime's handler reports first. A fault happens again as
    // this handler returns, with its own details; anything else is raised
    // anew and arrives once the handler is done.
    sigaction(sig, &previous[sig], nullptr);
    if (!IsFault(sig, info)) raise(sig);
}

// SIGTSTP, and SIGTTIN and SIGTTOU (a read or a change of the terminal from
// the background, or the signals sent by hand) alike: the terminal is given
// back, the program stops by the signal, and SIGCONT has the main code take
// the terminal again and draw the whole screen.
void OnStop(int sig) {
    GiveBackFromHandler();
    gaveBack = 1;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stops here until SIGCONT
    struct sigaction again {};
    again.sa_handler = OnStop;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART;
    sigaction(sig, &again, nullptr);
    // In a process group without a shell to continue it (an orphaned one)
    // the system does not stop it at all: the terminal is taken again all
    // the same.
    Wake('C');
}

void OnContinue(int) {
    Wake('C');
}

void OnResize(int) {
    Wake('W');
}

void Install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// A signal that was ignored when the program started (nohup, a background
// job) stays ignored.
void InstallEnding(int sig) {
    if (sig <= 0 || sig >= kSignalSlots || sigaction(sig, nullptr, &previous[sig]) != 0) return;
    if (!(previous[sig].sa_flags & SA_SIGINFO) && previous[sig].sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_sigaction = OnEnding;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(sig, &sa, nullptr);
}
}  // namespace

void InstallTerminalSignals(int fd, const termios& saved) {
    ttyFd = fd;
    savedModes = saved;
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int end : wakePipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : kEnding) InstallEnding(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallEnding(sig);
#endif
    // Past a file-size limit a write fails with EFBIG, which the writer
    // reports like any failed write, instead of the program being killed.
    Install(SIGXFSZ, SIG_IGN, 0);
    for (int sig : kStopping) Install(sig, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, SA_RESTART);
}

void SetResetBytes(const std::string& bytes) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const size_t n = bytes.size() < sizeof resetBytes ? bytes.size() : sizeof resetBytes;
    std::memcpy(resetBytes, bytes.data(), n);
    resetLength = static_cast<sig_atomic_t>(n);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

int SignalWakeFd() {
    return wakePipe[0];
}

SignalNews TakeSignalNews() {
    SignalNews news;
    char buf[64];
    ssize_t n;
    while ((n = read(wakePipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == 'W') news.resized = true;
            if (buf[i] == 'C') news.continued = true;
        }
    if (news.continued && gaveBack) {
        news.gaveBack = true;
        gaveBack = 0;
    }
    return news;
}
