// The guardian is a child process in a process group of its own, so that
// signals for the program's group pass it by, which waits on a pipe whose
// only write end the program holds: a byte means the program gave the mode
// back itself, end of file that it ended without doing so. It keeps only the
// console and its end of the pipe open.
//
// It runs the program's image again under a name of its own, so that
// `killall quorel`, `pidof quorel` and `pkill -x quorel` pass it by: they
// match a process's name (comm), the base name of its argv[0] and (busybox's
// and procps' pidof) that of the file it runs, /proc/PID/exe. A forked copy
// keeps the program's file, so the guardian runs a copy of it in an
// anonymous file (memfd_create) named quorel-guard, with argv[0]
// quorel-guard; the new image finds its work in kGuardianWork before main.
// Where that copy cannot be made or started, the forked copy does the work
// under the name alone.
#include "pc/linuxconsole/keyboard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace {
constexpr char kReleased = 'R';                   // the guardian's byte: the mode is back already
constexpr char kGuardianName[] = "quorel-guard";  // its comm, argv[0] and image file's name
// The environment variable that tells the image started again its work: the
// console's descriptor, the pipe's read end and the mode to give back.
constexpr char kGuardianWork[] = "QUOREL_KEYBOARD_GUARDIAN";
constexpr size_t kCopyChunk = 1 << 20;  // bytes of the image copied at a time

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

// Waits for the program's end and gives the mode back if it did not.
[[noreturn]] void Watch(int fd, int pipeFd, int mode) {
    prctl(PR_SET_NAME, kGuardianName);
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

// The program's image copied into an anonymous file and run as the
// guardian; returns only where that fails. Between fork and exec only
// system calls: the environment `envp` is made before the fork. The image
// needs no file beside it (it loads only the C library), so the copy starts
// as the program did.
void RunAsGuardian(char* const envp[]) {
    const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (self < 0) return;
    const int image = memfd_create(kGuardianName, MFD_CLOEXEC);
    bool copied = image >= 0;
    for (ssize_t n = 1; copied && n != 0;) {
        n = sendfile(image, self, nullptr, kCopyChunk);
        if (n < 0 && errno != EINTR) copied = false;
    }
    close(self);
    if (copied) {
        char name[sizeof kGuardianName];
        std::copy(std::begin(kGuardianName), std::end(kGuardianName), name);
        char* const argv[] = {name, nullptr};
        fexecve(image, argv, envp);
    }
    if (image >= 0) close(image);
}

[[noreturn]] void Guard(int fd, int pipeFd, int mode, char* const envp[]) {
    setpgid(0, 0);
    // A name of its own at once, before the image is run again.
    prctl(PR_SET_NAME, kGuardianName);
    // Hang-up and job control are the program's business; SIGTTOU is
    // ignored so that the flush below works from the background too. The
    // dispositions hold across the exec.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        std::signal(sig, SIG_IGN);
    CloseAllBut(fd, pipeFd);
    fcntl(fd, F_SETFD, 0);
    fcntl(pipeFd, F_SETFD, 0);
    RunAsGuardian(envp);
    Watch(fd, pipeFd, mode);
}

// The guardian's image, started by RunAsGuardian, does its work here,
// before main; in the program itself the variable is not set.
[[gnu::constructor]] void GuardIfStartedSo() {
    const char* work = std::getenv(kGuardianWork);
    int fd = -1, pipeFd = -1, mode = 0;
    if (work == nullptr || std::sscanf(work, "%d,%d,%d", &fd, &pipeFd, &mode) != 3) return;
    if (fcntl(fd, F_GETFD) < 0 || fcntl(pipeFd, F_GETFD) < 0) return;
    Watch(fd, pipeFd, mode);
}

// The guardian's environment: the program's, with its work first.
std::vector<char*> GuardianEnvironment(std::string& work) {
    std::vector<char*> envp{work.data()};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind(std::string(kGuardianWork) + "=", 0) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    return envp;
}
}  // namespace

bool TakeLinuxConsoleKeyboard(int fd, LinuxConsoleLocks& locks) {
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
    std::string work = std::string(kGuardianWork) + "=" + std::to_string(fd) + "," +
                       std::to_string(ends[0]) + "," + std::to_string(mode);
    const std::vector<char*> envp = GuardianEnvironment(work);
    const pid_t pid = fork();
    if (pid == 0) Guard(fd, ends[0], mode, envp.data());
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

void PauseLinuxConsoleKeyboard() {
    if (consoleFd < 0) return;
    const int saved = errno;
    ioctl(consoleFd, KDSKBMODE, savedMode);
    errno = saved;
}

void ResumeLinuxConsoleKeyboard() {
    if (consoleFd >= 0) ioctl(consoleFd, KDSKBMODE, K_MEDIUMRAW);
}

void GiveBackLinuxConsoleKeyboard() {
    if (consoleFd < 0) return;
    PauseLinuxConsoleKeyboard();
    if (write(guardianPipe, &kReleased, 1) < 0) {
        // Without the byte the guardian gives the same mode back once more.
    }
    close(guardianPipe);
    guardianPipe = -1;
    consoleFd = -1;
}

void SwitchLinuxConsole(int fd, int number) {
    ioctl(fd, VT_ACTIVATE, number);
}
