// The scan's reader over libFile: the refills. The stream itself is read
// forward in blocks of the buffer's size; it is seeked only when the next
// block does not start where the stream stands.
#include "scan/libreader.h"

#include <algorithm>

#include "scan/library.h"

namespace libreader {
unsigned char buffer[kSize + kPad];
const unsigned char* cur = buffer;
const unsigned char* end = buffer;
long base = 0;
bool atEof = false;

namespace {
long streamPos = 0;  // where libFile stands
long fileEnd = -1;   // the end of the file once a refill came up short

// Refills the buffer from the reader's position; false when nothing is left.
bool Refill() {
    const long pos = LibTell();
    base = pos;
    cur = end = buffer;
    if (fileEnd >= 0 && pos >= fileEnd) return false;
    if (pos != streamPos && std::fseek(libFile, pos, SEEK_SET) != 0) return false;
    const std::size_t got = std::fread(buffer, 1, kSize, libFile);
    streamPos = pos + static_cast<long>(got);
    if (got < kSize) fileEnd = streamPos;
    end = buffer + got;
    return got != 0;
}
}  // namespace

int GetcSlow() {
    if (!Refill()) {
        atEof = true;
        return EOF;
    }
    return *cur++;
}

std::size_t ReadSlow(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t got = 0;
    for (;;) {
        const std::size_t step = std::min(count - got, static_cast<std::size_t>(end - cur));
        std::memcpy(out + got, cur, step);
        cur += step;
        got += step;
        if (got == count) return got;
        if (!Refill()) {
            atEof = true;
            return got;
        }
    }
}
}  // namespace libreader

long LibAttach() {
    using namespace libreader;
    streamPos = std::ftell(libFile);
    fileEnd = -1;
    base = streamPos;
    cur = end = buffer;
    atEof = false;
    return base;
}
