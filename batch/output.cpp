#include "batch/output.h"

#include <cstdio>
#include <cstring>

namespace {
char buffer[64 * 1024];
std::size_t used = 0;
bool failed = false;

void WriteBuffer() {
    if (used != 0 && std::fwrite(buffer, 1, used, stdout) != used) failed = true;
    used = 0;
}
}  // namespace

void OutBytes(const char* bytes, std::size_t count) {
    if (count > sizeof buffer - used) {
        WriteBuffer();
        if (count > sizeof buffer) {
            if (std::fwrite(bytes, 1, count, stdout) != count) failed = true;
            return;
        }
    }
    std::memcpy(buffer + used, bytes, count);
    used += count;
}

char* OutRoom(std::size_t count) {
    if (count > sizeof buffer - used) WriteBuffer();
    return buffer + used;
}

void OutCommit(const char* end) {
    used = static_cast<std::size_t>(end - buffer);
}

bool OutFlush() {
    WriteBuffer();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed = true;
    const bool written = !failed;
    failed = false;
    return written;
}
