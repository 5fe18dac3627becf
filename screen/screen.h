// The text screen: the cells of video memory, the colour scheme, the list
// window's layout and the drawing primitives. Positions are column, then row.
#pragma once

#include <cstdint>

#include "pc/video.h"

inline constexpr uint16_t videoSeg = kColourTextSegment;

inline constexpr uint8_t AttrNormal = 0x70;
inline constexpr uint8_t AttrPopup = 0x30;
inline constexpr uint8_t AttrError = 0x1C;
inline constexpr uint8_t AttrBar = 0x1A;

inline constexpr uint16_t listLeft = 2;
inline constexpr uint16_t listRight = 79;
inline constexpr uint16_t listBottom = 23;

// The function-key bar on the last row: ten slots of 8 cells, F1 to F10 from
// the left, each a blank and the key's digit, then the key's label.
inline constexpr uint8_t kKeyBarRow = kLastScreenRow;
inline constexpr uint8_t kKeySlots = 10;
inline constexpr uint8_t kKeySlotWidth = 8;
inline constexpr uint8_t kKeyDigitWidth = 2;  // the blank and the digit

extern const char frameTop[4];     // "┌─┐"
extern const char frameBottom[4];  // "└─┘"
extern const char frameSide[4];    // "│ │"

void PaintAttr(uint8_t col, uint8_t row, uint8_t attr, uint8_t count);
void PutText(uint8_t col, uint8_t row, uint8_t attr, const char* text);
void PutLines(uint8_t col, uint8_t row, uint8_t attr, const char* text);
void PutField(uint8_t col, uint8_t row, uint8_t attr, uint16_t count, const char* text);
void FillCells(uint8_t col, uint8_t row, uint8_t attr, uint16_t count, char ch);
void FrameEdge(uint8_t col, uint8_t row, uint8_t vertical, uint8_t length, uint8_t attr,
               const char* pattern);
void FrameBox(uint8_t col, uint8_t row, uint8_t width, uint8_t height, uint8_t attr);
void SaveRect(uint8_t* buffer, uint8_t col, uint8_t row, uint16_t width, uint16_t height);
void RestoreRect(const uint8_t* buffer, uint8_t col, uint8_t row, uint16_t width, uint16_t height);
void ScrollWindow(uint8_t left, uint8_t top, uint8_t colSpan, uint8_t rowSpan, uint8_t down,
                  uint8_t attr);
void ColourKeyBar();
