// Scroll bars: arrows at both ends, a track with one thumb cell, and the
// record of where the bar and its thumb stand for mapping clicks.
#include "screen/scrollbar.h"

#include "pc/keys/keys.h"
#include "pc/pc.h"
#include "screen/screen.h"

const uint8_t arrowGlyphs[4] = {0x11, 0x10, 0x1E, 0x1F};
ScrollBarInfo listBarInfo{};

void ResetScrollBar() {
    listBarInfo = ScrollBarInfo{};
}

namespace {
constexpr uint8_t kTrackGlyph = 0xB0;
constexpr uint8_t kThumbGlyph = 0xFE;

// The track cell of the thumb. An empty total shows the thumb on the first
// track cell; a position at or past the total on the last one, so the thumb
// is always drawn on the track and the record names that cell.
uint16_t ThumbIndex(uint8_t length, uint32_t pos, uint32_t total) {
    const uint32_t track = length > 2 ? length - 2u : 0u;
    if (total == 0 || track == 0) return 0;
    if (pos >= total) return static_cast<uint16_t>(track - 1);
    return static_cast<uint16_t>(pos * track / total);  // low 32 bits of the product
}
}  // namespace

void DrawScrollBar(uint8_t col, uint8_t row, uint8_t vertical, uint8_t length, uint8_t attr,
                   uint32_t pos, uint32_t total, ScrollBarInfo& info) {
    const uint16_t t = ThumbIndex(length, pos, total);
    if (vertical != 0)
        info = ScrollBarInfo{1, row, static_cast<uint16_t>(row + length), col,
                             static_cast<uint16_t>(row + 1 + t)};
    else
        info = ScrollBarInfo{0, col, static_cast<uint16_t>(col + length),
                             static_cast<uint16_t>(col + 1 + t), row};

    uint8_t* mem = VideoMemory(videoSeg);
    const uint16_t step = vertical != 0 ? kRowBytes : kCellBytes;
    const uint8_t* arrows = arrowGlyphs + (vertical != 0 ? 2 : 0);
    uint16_t offset = static_cast<uint16_t>(row * kRowBytes + col * kCellBytes);
    auto put = [&](uint8_t ch) {
        mem[offset] = ch;
        mem[static_cast<uint16_t>(offset + 1)] = attr;
        offset = static_cast<uint16_t>(offset + step);
    };
    put(arrows[0]);
    for (int k = 0; k < length - 2; ++k) put(k == t ? kThumbGlyph : kTrackGlyph);
    put(arrows[1]);
}

KeyCode HitScrollBar(uint16_t col, uint16_t row, const ScrollBarInfo& info) {
    // Along the bar: before the thumb moves back, after it moves on.
    const bool vertical = info.vertical != 0;
    const uint16_t across = vertical ? col : row;
    const uint16_t along = vertical ? row : col;
    const uint16_t barAt = vertical ? info.thumbCol : info.thumbRow;
    const uint16_t thumb = vertical ? info.thumbRow : info.thumbCol;
    if (across != barAt) return 0;
    if (info.barStart <= along && along < thumb) return vertical ? kKeyUp : kKeyLeft;
    if (thumb < along && along < info.barEnd) return vertical ? kKeyDown : kKeyRight;
    return 0;
}
