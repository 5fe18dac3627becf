// The terminal's input bytes decoded: keys, held modifiers, mouse samples and
// the answers to our queries. Pure code: the caller reads the bytes and passes
// the time in milliseconds of a steady clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "pc/pc.h"

// Held modifiers in BIOS shift-flag bits: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl, 0x08 Alt.
struct MouseSample {
    uint16_t col, row;
    uint16_t buttons;
    uint8_t modifiers;
};  // 0-based cell; BIOS bits 1 left, 2 right, 4 middle

inline constexpr size_t kMaxInputKeys = 512;    // further keys are dropped
inline constexpr size_t kMaxMouseSamples = 64;  // the oldest sample goes first

struct TermInput {
    std::deque<KeyCode> keys;     // decoded keys, oldest first; bounded
    uint8_t heldModifiers = 0;    // modifiers held now, from kitty or win32-input-mode events
    bool modifierEvents = false;  // a protocol has reported modifier press/release
    std::deque<MouseSample> mouseQueue;  // reports not yet seen by a poll (bounded)
    MouseSample mouse{};                 // the state the last poll saw
    bool mouseReported = false;          // the terminal has sent any mouse report
    bool kittySupported = false;         // it answered CSI ? u
    bool attributesAnswered = false;     // it answered the primary device attributes request
    bool statusAnswered = false;         // it answered a CSI 5 n status request
    bool focusOut = false;               // its last focus report said the focus went away
    int cursorReportsAwaited = 0;        // CSI 6 n requests sent and not answered yet: while
                                         // one is out, CSI 1;m R is its answer, not Shift+F3
    std::string pending;                 // an incomplete sequence, bounded
    uint64_t pendingSince = 0;           // ms at which it began

    // Decoder state of its own.
    uint8_t heldKeys = 0;         // which modifier keys are down, one bit per side
    bool pasting = false;         // inside a bracketed paste
    bool skipping = false;        // dropping the rest of an overlong sequence
    std::string unwrapped;        // characters taken out of win32-input-mode records
    uint64_t unwrappedSince = 0;  // ms at which its incomplete sequence began
    bool unwrappedSkipping = false;
    char16_t highSurrogate = 0;     // the first half of a UTF-16 pair from such records
    bool lastQueuedMotion = false;  // the newest queued mouse sample came from a move
};

// Decodes the bytes read from the terminal. Call ExpireInput first when
// InputDeadline has passed, so that a lone Esc is not joined to later bytes.
void FeedInput(TermInput& in, const char* bytes, size_t count, uint64_t nowMs);
// A lone Esc (or Esc-prefix) pending for escDelayMs becomes its keys; any other
// incomplete sequence that old is dropped.
void ExpireInput(TermInput& in, uint64_t nowMs, uint32_t escDelayMs);
uint64_t InputDeadline(const TermInput& in,
                       uint32_t escDelayMs);  // UINT64_MAX when nothing pending
// Interrupt 33h function 3: the next queued report (so a press is seen by one
// poll even when its release came in the same read), else the last state.
MouseSample PollMouse(TermInput& in);
// The Linux console's shift state (TIOCLINUX subcode 6) to BIOS bits.
uint8_t LinuxShiftToBios(int tioclinuxShiftState);
