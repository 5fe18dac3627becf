// The guardian is a child process in a process group of its own, so that
// signals for the program's group pass it by, which waits on a pipe whose
// only write end the program holds: a byte means the program gave the mode
// back itself, end of file that it ended without doing so. It keeps only the
// console and its end of the pipe open.
#include "pc/linuxconsole/keyboard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {
constexpr char kReleased = 'R';
constexpr char kGuardianName[] = "quorel-guard";  // the guardian's byte: the mode is back already

int consoleFd = -1;
int savedMode = K_XLATE;
int guardianPipe = -1;  // the write end

void CloseAllBut(int a, int b) {
    const unsigned low = static_cast<unsigned>(std::min(a, b)),
                   high = static_cast<unsigned>(std::max(a, b));
    if (low > 0) close_range(0, low - 1, 0);
    if (high > low + 1) close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0U, 0);
}

[[noreturn]] void Guard(int fd, int pipeFd, int mode) {
    setpgid(0, 0);
    // A name of its own, so that killing the program by its name (killall,
    // pkill) leaves the guardian to do its work.
    prctl(PR_SET_NAME, kGuardianName);
    // Hang-up and job control are the program's business; SIGTTOU is
    // ignored so that the flush below works from the background too.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        std::signal(sig, SIG_IGN);
    CloseAllBut(fd, pipeFd);
    char byte = 0;
    ssize_t n;
    do n = read(pipeFd, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ioctl(fd, KDSKBMODE, mode);
        // Key codes still queued are no input for the shell.
        tcflush(fd, TCIFLUSH);
    }
    _exit(0);
}
}  // namespace

bool TakeConsoleKeyboard(int fd, ConsoleLocks& locks) {
    if (consoleFd >= 0) return true;
    int mode = 0;
    if (ioctl(fd, KDGKBMODE, &mode) != 0 || (mode != K_XLATE && mode != K_UNICODE)) return false;
    char flags = 0;
    if (ioctl(fd, KDGKBLED, &flags) == 0) {
        locks.capsLock = flags & LED_CAP;
        locks.numLock = flags & LED_NUM;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) Guard(fd, ends[0], mode);
    close(ends[0]);
    if (pid < 0 || ioctl(fd, KDSKBMODE, K_MEDIUMRAW) != 0) {
        if (pid > 0 && write(ends[1], &kReleased, 1) < 0) {
            // The guardian is gone already; it had nothing to give back.
        }
        close(ends[1]);
        return false;
    }
    // Characters typed before would read as key codes.
    tcflush(fd, TCIFLUSH);
    consoleFd = fd;
    savedMode = mode;
    guardianPipe = ends[1];
    return true;
}

void PauseConsoleKeyboard() {
    if (consoleFd < 0) return;
    const int saved = errno;
    ioctl(consoleFd, KDSKBMODE, savedMode);
    errno = saved;
}

void ResumeConsoleKeyboard() {
    if (consoleFd >= 0) ioctl(consoleFd, KDSKBMODE, K_MEDIUMRAW);
}

void GiveBackConsoleKeyboard() {
    if (consoleFd < 0) return;
    PauseConsoleKeyboard();
    if (write(guardianPipe, &kReleased, 1) < 0) {
        // Without the byte the guardian gives the same mode back once more.
    }
    close(guardianPipe);
    guardianPipe = -1;
    consoleFd = -1;
}

void SwitchConsole(int fd, int number) {
    ioctl(fd, VT_ACTIVATE, number);
}
