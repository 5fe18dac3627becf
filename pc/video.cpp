// Video memory and the BIOS scroll: the same on every backend.
#include <cstring>

#include "pc/machine.h"

namespace {
// The whole 64 KiB video segment, of which the screen is the first kVideoBytes:
// a write that runs past the last row lands off screen, as on the PC, and
// 16-bit offsets never leave the segment.
uint8_t videoRam[0x10000];
bool screenTaken = false;
}  // namespace

void ResetScreenTaken() {
    screenTaken = false;
}

uint8_t* VideoMemory(uint16_t /*segment*/) {
    if (!screenTaken) {
        screenTaken = true;
        CurrentMachine().TakeScreen();
    }
    return videoRam;
}

void BiosScroll(uint8_t function, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                uint8_t bottom, uint8_t right) {
    if (bottom > kLastScreenRow) bottom = kLastScreenRow;
    if (right > kLastScreenCol) right = kLastScreenCol;
    if (top > bottom || left > right) return;
    uint8_t* mem = VideoMemory(kColourTextSegment);
    const int height = bottom - top + 1;
    const int width = (right - left + 1) * kCellBytes;
    const int shift = (lines == 0 || lines > height) ? height : lines;
    auto rowAt = [&](int row) { return mem + row * kRowBytes + left * kCellBytes; };
    if (function == 0x06) {
        for (int r = top; r + shift <= bottom; ++r) std::memmove(rowAt(r), rowAt(r + shift), width);
        for (int r = bottom - shift + 1; r <= bottom; ++r)
            for (int c = 0; c < width; c += kCellBytes) rowAt(r)[c] = ' ', rowAt(r)[c + 1] = attr;
    } else {
        for (int r = bottom; r - shift >= top; --r) std::memmove(rowAt(r), rowAt(r - shift), width);
        for (int r = top; r < top + shift; ++r)
            for (int c = 0; c < width; c += kCellBytes) rowAt(r)[c] = ' ', rowAt(r)[c + 1] = attr;
    }
    ServiceMachine().Scrolled(function, top, left, bottom, right);
}
