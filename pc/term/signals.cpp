// The handlers use only async-signal-safe calls: write, tcsetattr, sigaction,
// sigprocmask and raise. The reset bytes are copied into a static buffer with
// the handled signals blocked, so a handler never sees half an update.
#include "pc/term/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {
// Gives the terminal back when a signal ends or stops the program, and tells the main code of
// resumes and resizes. InstallTerminalSignals records the descriptor and modes that the ending and
// stop handlers restore after writing the reset bytes. The resume and resize handlers only put a
// byte into a pipe, which TakeSignalNews drains into flags.
constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                           SIGBUS,  SIGFPE, SIGILL, SIGABRT};

int ttyFd = -1;
termios savedModes{};
char resetBytes[512];
volatile sig_atomic_t resetLength = 0;
volatile sig_atomic_t gaveBack = 0;
int wakePipe[2] = {-1, -1};

void GiveBackFromHandler() {
    const int saved = errno;
    ssize_t off = 0;
    while (off < resetLength) {
        const ssize_t n = write(ttyFd, resetBytes + off, static_cast<size_t>(resetLength - off));
        // A failed write ends only the output; the modes below are still restored.
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) off += n;
    }
    tcsetattr(ttyFd, TCSANOW, &savedModes);
    errno = saved;
}

void Wake(char what) {
    const int saved = errno;
    if (write(wakePipe[1], &what, 1) < 0) {
        // The pipe is full: the main code has news to read already.
    }
    errno = saved;
}

void OnEnding(int sig) {
    GiveBackFromHandler();
    // SA_RESETHAND restored the default action; it takes effect on return.
    raise(sig);
}

void OnStop(int) {
    GiveBackFromHandler();
    // Set before the stop, so it is already true when the resume's 'C' is read.
    gaveBack = 1;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; without this the raise would stay pending and
    // the handler would be put back before any stop.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction again {};
    again.sa_handler = OnStop;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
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
}  // namespace

void InstallTerminalSignals(int fd, const termios& saved) {
    // Stored before any handler is installed, since one may run at once.
    ttyFd = fd;
    savedModes = saved;
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int end : wakePipe) {
            // Non-blocking at both ends: a full pipe cannot hang a handler, and the drain loop
            // ends when the pipe is empty.
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int sig : kEnding) Install(sig, OnEnding, SA_RESETHAND);
    Install(SIGTSTP, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, SA_RESTART);
}

void SetResetBytes(const std::string& bytes) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    // Input beyond 512 bytes is cut: 600 bytes keep the first 512.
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
    // Repeated bytes merge: "WWC" gives one resize and one resume.
    if (news.continued && gaveBack) {
        news.gaveBack = true;
        gaveBack = 0;
    }
    return news;
}
