// Video memory as a test sees it: a known background painted first, the
// expected screen built from it cell by cell, and a comparison that names
// every cell that differs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/pc.h"

using Screen = std::array<uint8_t, kVideoBytes>;

// Fills every cell with a character that depends on its place and the
// attribute 0x4E, which no operation under test writes; returns the result.
Screen PaintBackground();
// The bytes of the screen as they are now.
Screen Snapshot();
// Sets one cell of an expected screen.
void SetCell(Screen& screen, int col, int row, uint8_t ch, uint8_t attr);
// The screen matches `expected`, or the differing cells are listed.
testing::AssertionResult ScreenIs(const Screen& expected);
