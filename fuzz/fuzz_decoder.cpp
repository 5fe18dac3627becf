// Fuzz target: the terminal input decoder. The input is a script of reads as
// the terminal backend makes them: chunks of bytes fed at advancing times,
// Esc-delay expiries, mouse polls and the key loop taking keys. Whatever the
// bytes, the decoder must not crash and must keep its buffers bounded.
//
// Each step is one control byte c:
//   c & 3 == 0  feed the next (c >> 2) + 1 bytes, then advance the clock by
//               the byte after them, in milliseconds; the clock's low bits
//               say whether a source outside the bytes tells a held Alt
//   c & 3 == 1  expire as the backend does once the deadline has passed
//   c & 3 == 2  poll the mouse (c >> 2) + 1 times, the pointer shown when
//               that count is odd
//   c & 3 == 3  a key check, then (c >> 2) + 1 keys read, the first after a wait
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pc/terminal/decoder.h"
#include "pc/terminal/mousefeed.h"

namespace {

// The most an incomplete sequence may hold: the decoder drops a control
// sequence once it is longer than 96 bytes; a UTF-8 or Esc prefix is shorter.
constexpr size_t kPendingBound = 128;
constexpr uint32_t kEscDelayMs = 25;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_decoder: %s\n", what);
    std::abort();
}

void CheckBounds(const TermInput& in) {
    if (in.keys.size() > kMaxInputKeys) Fail("key queue beyond its bound");
    if (in.mouseQueue.size() > kMaxMouseSamples) Fail("mouse queue beyond its bound");
    if (in.pending.size() > kPendingBound) Fail("pending sequence beyond its bound");
    if (in.unwrapped.size() > kPendingBound) Fail("unwrapped sequence beyond its bound");
    if (in.heldModifiers & ~0x0F) Fail("held modifiers outside the BIOS shift bits");
    if (in.mouse.buttons & ~0x07) Fail("mouse buttons outside the BIOS bits");
    if (in.mouse.col >= kScreenCols || in.mouse.row >= kScreenRows) Fail("pointer off the screen");
    if (in.wheelNotches > kMaxWheelNotches || in.wheelNotches < -kMaxWheelNotches)
        Fail("wheel notches beyond their bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TermInput in;
    MouseWatch watch;
    uint64_t now = 1000;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t c = data[pos++];
        const unsigned count = (c >> 2) + 1u;
        switch (c & 3) {
            case 0: {
                const size_t n = count < size - pos ? count : size - pos;
                in.altWatched = (now & 3) != 0;
                in.altHeld = (now & 3) == 3;
                FeedInput(in, reinterpret_cast<const char*>(data + pos), n, now);
                pos += n;
                if (pos < size) now += data[pos++];
                break;
            }
            case 1: {
                const uint64_t deadline = InputDeadline(in, kEscDelayMs);
                if (deadline != UINT64_MAX) {
                    if (deadline > now) now = deadline;
                    ExpireInput(in, now, kEscDelayMs);
                    if (InputDeadline(in, kEscDelayMs) <= now && !in.pending.empty())
                        Fail("a pending sequence outlived its deadline");
                }
                break;
            }
            case 2:
                for (unsigned i = 0; i < count; ++i) {
                    MousePollStarts(in, watch);
                    MouseSample s{};
                    const uint16_t bx = MousePolled(in, count % 2 == 1, s);
                    if (bx & 0xF8) Fail("polled buttons outside the BIOS bits");
                    if ((bx >> 8) != 0 && count % 2 == 1)
                        Fail("a wheel count with the pointer shown");
                }
                break;
            case 3:
                KeyChecked(in, watch, true);
                for (unsigned i = 0; i < count && !in.keys.empty(); ++i) {
                    in.keys.pop_front();
                    KeyRead(in, watch, i == 0);
                }
                break;
        }
        CheckBounds(in);
    }
    return 0;
}
