// The colour text mode's video memory: 80 columns by 25 rows of cells, each
// a character byte and then its attribute byte, row after row without gaps,
// cell (col, row) at byte row * kRowBytes + col * kCellBytes.
#pragma once

#include <cstdint>

// The segment of the colour text mode's video memory.
inline constexpr uint16_t kColourTextSegment = 0xB800;

inline constexpr uint8_t kScreenCols = 80;
inline constexpr uint8_t kScreenRows = 25;
inline constexpr uint8_t kLastScreenCol = kScreenCols - 1;  // 79
inline constexpr uint8_t kLastScreenRow = kScreenRows - 1;  // 24

inline constexpr uint16_t kCellBytes = 2;
inline constexpr uint16_t kRowBytes = kScreenCols * kCellBytes;      // 160
inline constexpr uint16_t kScreenCells = kScreenCols * kScreenRows;  // 2000
inline constexpr uint16_t kVideoBytes = kScreenCells * kCellBytes;   // 4000
