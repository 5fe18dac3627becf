// Turns the 4000-byte video memory into the bytes that bring a terminal up to
// date: only the cells that changed since the last frame, with short cursor
// moves and attribute changes, in one synchronized-output block where the
// terminal knows that mode. Pure code:
// it knows the terminal only through the frames it has produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"

struct RenderState {
    uint8_t shown[kVideoBytes] = {};     // what the terminal shows, character and attribute
    bool stale[kVideoBytes / 2] = {};    // cells whose content on the terminal is unknown
    bool valid = false;                  // false: the next frame clears and repaints all
    bool noticeShown = false;            // the window is too small and says so
    int cursorCol = -1, cursorRow = -1;  // -1: unknown
    int attr = -1;                       // the terminal's attribute, -1 unknown
    int cols = 80, rows = 25;            // the window
    bool trueColour = false;
    bool synchronized = true;  // frames go between the set and reset of mode 2026
    bool unfinished = false;   // the last frame stopped at its size limit: cells wait
    struct ScrollHint {
        uint8_t function, top, left, bottom, right;
    };
    std::vector<ScrollHint> hints;  // BIOS scrolls since the last frame
};

inline constexpr int kNoPointer = -1;
inline constexpr size_t kWholeFrame = SIZE_MAX;

// A new window size; a change makes the next frame repaint everything.
void SetWindowSize(RenderState& st, int cols, int rows);
// Forgets what the terminal shows (after it was given back and taken again).
void InvalidateFrame(RenderState& st);
// Records a BIOS scroll, used to move the terminal's lines instead of
// rewriting them when the video memory shows the same lines shifted.
void NoteScroll(RenderState& st, uint8_t function, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right);
// The bytes for the next frame; empty when the terminal is up to date. The
// pointer cell (pointerCol kNoPointer: none) shows its attribute inverted.
// Once the frame holds maxBytes no further cell is begun: those left wait
// for the next frame (st.unfinished).
std::string RenderFrame(RenderState& st, const uint8_t* video, int pointerCol, int pointerRow,
                        size_t maxBytes = kWholeFrame);
