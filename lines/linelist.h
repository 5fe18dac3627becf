// The list of lines that the viewer shows, built from the catalogue under the
// unfold settings. Line n (1-based) is LineList entry n - 1.
#pragma once

#include <cstdint>

struct LineEntry {
    uint16_t code;    // 0 module line; 0x8000 + i public name i; 0x4000 + i external name i
    uint16_t module;  // index in obj
};

inline constexpr uint32_t kLineListSize = 0x3000;

extern LineEntry LineList[kLineListSize];
extern uint32_t lineCount;
extern uint8_t allPublics;    // every module's public names unfolded
extern uint8_t allExterns;    // every module's external names unfolded
extern uint8_t linesLeftOut;  // the last build folded modules whose names did not fit

// Puts this module's globals back to their values at program start.
void ResetLineList();

void BuildLines();
void RebuildLines();
