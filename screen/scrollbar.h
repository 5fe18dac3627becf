// Scroll bars: drawn into video memory, and a click tested against them.
#pragma once

#include <cstdint>

#include "pc/pc.h"

struct ScrollBarInfo {
    uint8_t vertical;   // 1 vertical, 0 horizontal
    uint16_t barStart;  // row (vertical) or column of the first cell
    uint16_t barEnd;    // barStart + length
    uint16_t thumbCol;
    uint16_t thumbRow;
};

extern const uint8_t arrowGlyphs[4];  // left, right, up, down
extern ScrollBarInfo listBarInfo;     // the list window's bar

// Puts this module's globals back to their values at program start.
void ResetScrollBar();

void DrawScrollBar(uint8_t col, uint8_t row, uint8_t vertical, uint8_t length, uint8_t attr,
                   uint32_t pos, uint32_t total, ScrollBarInfo& info);
KeyCode HitScrollBar(uint16_t col, uint16_t row, const ScrollBarInfo& info);
