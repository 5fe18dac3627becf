// A helper for the console test, run inside the virtual machine:
//   vt_probe kbmode DEVICE         prints the keyboard mode of a virtual console
//   vt_probe click DEVICE B COL ROW  a click as gpm has the kernel report it:
//                                    button B (0 left) pressed and released at
//                                    once, as a quick hand does (COL, ROW 1-based)
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int KeyboardMode(int fd) {
    int mode = 0;
    if (ioctl(fd, KDGKBMODE, &mode) != 0) {
        std::perror("KDGKBMODE");
        return 1;
    }
    const char* name = mode == K_RAW         ? "raw"
                       : mode == K_XLATE     ? "xlate"
                       : mode == K_MEDIUMRAW ? "mediumraw"
                       : mode == K_UNICODE   ? "unicode"
                       : mode == K_OFF       ? "off"
                                             : "unknown";
    std::printf("%s\n", name);
    return 0;
}

constexpr int kRelease = 3;  // the X10 form's button for a release

// TIOCLINUX, TIOCL_SETSEL with TIOCL_SELMOUSEREPORT: the call gpm makes for
// a program that asked for mouse reports.
int Report(int fd, int button, int col, int row) {
    unsigned char request[1 + sizeof(tiocl_selection)];
    tiocl_selection sel{};
    sel.xs = sel.xe = static_cast<unsigned short>(col);
    sel.ys = sel.ye = static_cast<unsigned short>(row);
    sel.sel_mode = static_cast<unsigned short>(TIOCL_SELMOUSEREPORT | button);
    request[0] = TIOCL_SETSEL;
    std::memcpy(request + 1, &sel, sizeof sel);
    if (ioctl(fd, TIOCLINUX, request) != 0) {
        std::perror("TIOCL_SETSEL");
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int fd = open(argv[2], O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "kbmode") == 0) return KeyboardMode(fd);
    if (std::strcmp(argv[1], "click") == 0 && argc == 6) {
        const int col = std::atoi(argv[4]), row = std::atoi(argv[5]);
        if (Report(fd, std::atoi(argv[3]), col, row) != 0) return 1;
        return Report(fd, kRelease, col, row);
    }
    return 2;
}
