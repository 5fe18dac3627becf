// Fuzz target: the Linux console's keyboard in medium-raw mode. The input is
// a script of reads as the terminal backend makes them on the console: each
// read's bytes go to the key-code decoder, its answers on to the terminal
// input decoder. Whatever the bytes, nothing may crash, the state must stay
// bounded and every result must be one the program can take.
//
// Each step is one control byte c: feed the next (c >> 1) + 1 bytes as one
// read; when c & 1, the shift flags are asked afterwards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pc/keys/linuxconsolekeys.h"
#include "pc/terminal/decoder.h"

namespace {

// An answer being collected is dropped once longer than 64 bytes; a
// three-byte key code has at most two bytes to come.
constexpr size_t kAnswerBound = 64;
constexpr int kLongCodeBytes = 2;
constexpr int kConsoles = 12;
constexpr uint8_t kHeldBits = 0x3F;   // the six modifier keys
constexpr uint8_t kShiftBits = 0x0F;  // BIOS Shift, Ctrl and Alt

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_linuxconsolekeys: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LinuxConsoleKeys kbd;
    TermInput in;
    uint64_t now = 1000;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t c = data[pos++];
        const size_t want = (c >> 1) + 1u;
        const size_t n = want < size - pos ? want : size - pos;
        LinuxConsoleKeyOutput out;
        FeedLinuxConsoleKeys(kbd, reinterpret_cast<const char*>(data + pos), n, out);
        pos += n;
        // One key at most for each byte: a press gives one, a release none.
        if (out.keys.size() > n) Fail("more keys than bytes");
        if (out.answers.size() > n + kAnswerBound) Fail("answers beyond the bytes read");
        if (!out.answers.empty() && out.answers.compare(0, 2, "\x1b[") != 0)
            Fail("an answer that does not begin with ESC [");
        if (out.switchTo < 0 || out.switchTo > kConsoles) Fail("a console that does not exist");
        if (kbd.answer.size() > kAnswerBound) Fail("an answer collected beyond its bound");
        if (kbd.longBytes < 0 || kbd.longBytes > kLongCodeBytes)
            Fail("a three-byte key code with too many bytes to come");
        if (kbd.held & ~kHeldBits) Fail("held keys outside the modifier bits");
        if (c & 1 && (LinuxConsoleShiftFlags(kbd) & ~kShiftBits))
            Fail("shift flags outside their bits");
        FeedInput(in, out.answers.data(), out.answers.size(), now);
        ExpireInput(in, now += 30, 25);
        if (in.keys.size() > kMaxInputKeys || in.mouseQueue.size() > kMaxMouseSamples)
            Fail("the terminal decoder's queues beyond their bounds");
    }
    return 0;
}
