/*
 * Gathers output in one buffer and passes it on when it is full or flushed; a failed write is
 * remembered until OutFlush tells it and clears it.
 */
#include "batch/output.h"

#include <cstdio>
#include <cstring>

#include "pc/text/messages.h"

char outBuffer[kOutBufferSize];
std::size_t outUsed = 0;

namespace {
bool failed = false;
}  // namespace

void OutDrain() {
    if (outUsed != 0 && !MessagesWriteOut(outBuffer, outUsed)) failed = true;
    outUsed = 0;
}

void OutBytes(const char* bytes, std::size_t count) {
    if (count > kOutBufferSize - outUsed) {
        OutDrain();
        // More than the buffer holds goes straight out, after the drain to keep the order.
        if (count > kOutBufferSize) {
            if (!MessagesWriteOut(bytes, count)) failed = true;
            return;
        }
    }
    std::memcpy(outBuffer + outUsed, bytes, count);
    outUsed += count;
}

bool OutFlush() {
    OutDrain();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed = true;
    const bool written = !failed;
    failed = false;
    return written;
}
