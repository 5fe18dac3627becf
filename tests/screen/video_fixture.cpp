/*
 * Paints and reads the emulated video memory directly, without the drawing code under test. A test
 * paints the background, edits the returned copy with SetCell, runs the operation and compares
 * through ScreenIs, which takes its own snapshot.
 */
#include "tests/screen/video_fixture.h"

#include <cstring>
#include <sstream>

Screen PaintBackground() {
    uint8_t* mem = VideoMemory(kColourTextSegment);
    for (int cell = 0; cell < kScreenCells; ++cell) {
        // The letters repeat every 26 cells and a row is 80, so neighbours both across and down
        // differ and a shifted cell shows.
        mem[cell * kCellBytes] = static_cast<uint8_t>('a' + cell % 26);
        mem[cell * kCellBytes + 1] = 0x4E;
    }
    return Snapshot();
}

Screen Snapshot() {
    Screen screen;
    std::memcpy(screen.data(), VideoMemory(kColourTextSegment), kVideoBytes);
    return screen;
}

void SetCell(Screen& screen, int col, int row, uint8_t ch, uint8_t attr) {
    screen[row * kRowBytes + col * kCellBytes] = ch;
    screen[row * kRowBytes + col * kCellBytes + 1] = attr;
}

testing::AssertionResult ScreenIs(const Screen& expected) {
    const Screen actual = Snapshot();
    std::ostringstream diff;
    int differing = 0;
    for (int cell = 0; cell < kScreenCells; ++cell) {
        const int at = cell * kCellBytes;
        if (actual[at] == expected[at] && actual[at + 1] == expected[at + 1]) continue;
        // Counting goes on after twelve cells are listed, so the message stays short but gives the
        // full number.
        if (++differing <= 12)
            diff << "\n  (" << cell % kScreenCols << ", " << cell / kScreenCols << "): expected 0x"
                 << std::hex << int(expected[at]) << "/0x" << int(expected[at + 1]) << ", got 0x"
                 << int(actual[at]) << "/0x" << int(actual[at + 1]) << std::dec;
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " cells differ:" << diff.str();
}
