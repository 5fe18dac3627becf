/* The floor of the start-up benchmark: a C program that does only what the
   viewer must do before its first frame is on the terminal, and nothing
   more. It reads the library through with read(2) in 64 KiB blocks into one
   buffer, then writes on standard output the bytes the viewer wrote up to
   the end of its first frame (recorded from it, in the second file), read
   and written the same way, and ends. No stdio, no heap.

     bench_floor LIBRARY BYTES */
#include <fcntl.h>
#include <unistd.h>

enum { kBlock = 65536 };

static char block[kBlock];

/* Writes all `count` bytes; 0 when the output fails. */
static int WriteAll(const char* bytes, ssize_t count) {
    while (count > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, (size_t)count);
        if (n <= 0) return 0;
        bytes += n;
        count -= n;
    }
    return 1;
}

/* Reads the file through, block by block, each block written out when
   `echo` is set; 0 when it cannot be read or written. */
static int ReadThrough(const char* path, int echo) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    ssize_t n;
    while ((n = read(fd, block, kBlock)) > 0)
        if (echo && !WriteAll(block, n)) break;
    close(fd);
    return n == 0;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return ReadThrough(argv[1], 0) && ReadThrough(argv[2], 1) ? 0 : 1;
}
