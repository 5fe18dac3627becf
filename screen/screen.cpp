// The drawing primitives: character and attribute bytes written straight
// into video memory. Offsets are 16-bit, as within the video segment, so a
// write that runs past the last column goes on at column 0 of the next row and
// nothing is clipped.
#include "screen/screen.h"

#include <cstring>

#include "pc/pc.h"

const char frameTop[4] = "\xDA\xC4\xBF";     // top-left corner, line, top-right corner
const char frameBottom[4] = "\xC0\xC4\xD9";  // bottom-left corner, line, bottom-right corner
const char frameSide[4] = "\xB3\x20\xB3";    // side bar, blank, side bar

namespace {

uint16_t CellOffset(uint8_t col, uint8_t row) {
    return static_cast<uint16_t>(row * kRowBytes + col * kCellBytes);
}

void PutCell(uint8_t* mem, uint16_t offset, char ch, uint8_t attr) {
    mem[offset] = static_cast<uint8_t>(ch);
    mem[static_cast<uint16_t>(offset + 1)] = attr;
}

// The bytes of a block at `offset` that fit before the segment's end; the
// rest goes on at the segment's start.
uint32_t ChunkAt(uint16_t offset, uint32_t bytes) {
    const uint32_t room = 0x10000u - offset;
    return bytes < room ? bytes : room;
}

void CopyFromScreen(const uint8_t* mem, uint16_t offset, uint8_t* out, uint32_t bytes) {
    for (uint32_t chunk; bytes > 0; out += chunk, bytes -= chunk) {
        chunk = ChunkAt(offset, bytes);
        std::memcpy(out, mem + offset, chunk);
        offset = static_cast<uint16_t>(offset + chunk);
    }
}

void CopyToScreen(uint8_t* mem, uint16_t offset, const uint8_t* in, uint32_t bytes) {
    for (uint32_t chunk; bytes > 0; in += chunk, bytes -= chunk) {
        chunk = ChunkAt(offset, bytes);
        std::memcpy(mem + offset, in, chunk);
        offset = static_cast<uint16_t>(offset + chunk);
    }
}

}  // namespace

void PaintAttr(uint8_t col, uint8_t row, uint8_t attr, uint8_t count) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    for (; count > 0; --count, offset += kCellBytes) mem[static_cast<uint16_t>(offset + 1)] = attr;
}

void PutText(uint8_t col, uint8_t row, uint8_t attr, const char* text) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    for (; *text != 0; ++text, offset += kCellBytes) PutCell(mem, offset, *text, attr);
}

void PutLines(uint8_t col, uint8_t row, uint8_t attr, const char* text) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t lineStart = CellOffset(col, row);
    uint16_t offset = lineStart;
    for (; *text != 0; ++text) {
        if (*text == '\n') {
            lineStart += kRowBytes;
            offset = lineStart;
        } else {
            PutCell(mem, offset, *text, attr);
            offset += kCellBytes;
        }
    }
}

void PutField(uint8_t col, uint8_t row, uint8_t attr, uint16_t count, const char* text) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    for (; count > 0; --count, offset += kCellBytes) {
        // Once on the terminating zero, stay there: the rest are blanks.
        PutCell(mem, offset, *text != 0 ? *text : ' ', attr);
        if (*text != 0) ++text;
    }
}

void FillCells(uint8_t col, uint8_t row, uint8_t attr, uint16_t count, char ch) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    for (; count > 0; --count, offset += kCellBytes) PutCell(mem, offset, ch, attr);
}

void FrameEdge(uint8_t col, uint8_t row, uint8_t vertical, uint8_t length, uint8_t attr,
               const char* pattern) {
    uint8_t* mem = VideoMemory(videoSeg);
    const uint16_t step = vertical != 0 ? kRowBytes : kCellBytes;
    uint16_t offset = CellOffset(col, row);
    PutCell(mem, offset, pattern[0], attr);
    offset += step;
    for (int i = 0; i < length - 2; ++i, offset += step) PutCell(mem, offset, pattern[1], attr);
    PutCell(mem, offset, pattern[2], attr);
}

void FrameBox(uint8_t col, uint8_t row, uint8_t width, uint8_t height, uint8_t attr) {
    FrameEdge(col, row, 0, width, attr, frameTop);
    FrameEdge(col, static_cast<uint8_t>(row + height - 1), 0, width, attr, frameBottom);
    for (int r = row + height - 2; r >= row + 1; --r)
        FrameEdge(col, static_cast<uint8_t>(r), 0, width, attr, frameSide);
}

void SaveRect(uint8_t* buffer, uint8_t col, uint8_t row, uint16_t width, uint16_t height) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    const uint32_t rowBytes = uint32_t{width} * kCellBytes;
    for (; height > 0; --height, offset += kRowBytes, buffer += rowBytes)
        CopyFromScreen(mem, offset, buffer, rowBytes);
}

void RestoreRect(const uint8_t* buffer, uint8_t col, uint8_t row, uint16_t width, uint16_t height) {
    uint8_t* mem = VideoMemory(videoSeg);
    uint16_t offset = CellOffset(col, row);
    const uint32_t rowBytes = uint32_t{width} * kCellBytes;
    for (; height > 0; --height, offset += kRowBytes, buffer += rowBytes)
        CopyToScreen(mem, offset, buffer, rowBytes);
}

void ScrollWindow(uint8_t left, uint8_t top, uint8_t colSpan, uint8_t rowSpan, uint8_t down,
                  uint8_t attr) {
    // The BIOS corners are inclusive: the window is colSpan + 1 by rowSpan + 1.
    BiosScroll(down != 0 ? 0x07 : 0x06, 1, attr, top, left, static_cast<uint8_t>(top + rowSpan),
               static_cast<uint8_t>(left + colSpan));
}

void ColourKeyBar() {
    // Each slot: blank and key digit in AttrNormal, the label in AttrPopup.
    for (uint8_t slot = 0; slot < kKeySlots; ++slot) {
        const auto col = static_cast<uint8_t>(slot * kKeySlotWidth);
        PaintAttr(col, kKeyBarRow, AttrNormal, kKeyDigitWidth);
        PaintAttr(static_cast<uint8_t>(col + kKeyDigitWidth), kKeyBarRow, AttrPopup,
                  kKeySlotWidth - kKeyDigitWidth);
    }
}
