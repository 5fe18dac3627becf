// Terminal device handling with termios.
#include "pc/posix/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

// Finds the terminal, switches its modes and measures it. Open comes first, because the other
// methods use the descriptors it sets. The destructor closes only a descriptor Open opened itself
// and leaves the modes alone, so Restore must run before it.
Tty::~Tty() {
    if (own_) close(in_);
}

bool Tty::Open() {
    if (in_ >= 0) return true;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        in_ = STDIN_FILENO;
        out_ = STDOUT_FILENO;
        return true;
    }
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd)) {
        close(fd);
        return false;
    }
    in_ = out_ = fd;
    own_ = true;
    return true;
}

bool Tty::MakeRaw() {
    // Saved once only: a second call would otherwise record raw modes as the ones to restore.
    if (!haveSaved_) {
        if (tcgetattr(in_, &saved_) != 0) return false;
        haveSaved_ = true;
    }
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // With both zero, a read with no input waiting returns 0, which here does not mean end of
    // file.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(in_, TCSANOW, &raw) == 0;
}

void Tty::Restore() {
    if (haveSaved_) tcsetattr(in_, TCSANOW, &saved_);
}

bool Tty::Size(int& cols, int& rows) const {
    winsize ws{};
    // A zero dimension counts as unknown; on failure cols and rows stay untouched.
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

void WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A write may be partial: if 4 of 10 bytes go out, the next starts at the fifth with 6
        // left.
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}
