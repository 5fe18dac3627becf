/* The floor of the start-up benchmark: a C program that does only what the
   viewer must do before its first frame is on the terminal. It reads the
   library whole into memory, then writes on standard output the bytes the
   viewer wrote up to the end of its first frame (recorded from it, in the
   second file), in one go, and ends.

     bench_floor LIBRARY BYTES */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* The whole file in a fresh block; NULL when it cannot be read. */
static char* ReadWhole(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return NULL;
    char* bytes = NULL;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length >= 0 && fseek(f, 0, SEEK_SET) == 0) bytes = malloc((size_t)length + 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)length, f) != (size_t)length) {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    *size = (size_t)length;
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    size_t librarySize = 0, outSize = 0;
    char* library = ReadWhole(argv[1], &librarySize);
    char* out = ReadWhole(argv[2], &outSize);
    if (library == NULL || out == NULL) return 1;
    for (size_t done = 0; done < outSize;) {
        const ssize_t n = write(STDOUT_FILENO, out + done, outSize - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    free(library);
    free(out);
    return 0;
}
