// The terminal's input bytes decoded: keys, held modifiers, mouse samples and
// the answers to our queries. Pure code: the caller reads the bytes and passes
// the time in milliseconds of a steady clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "pc/pc.h"

// The mouse as one report left it: the 0-based cell of the pointer (its
// last cell on the screen while it is outside), the buttons in BIOS bits
// (1 left, 2 right, 4 middle) and the modifiers of the last press or release
// in BIOS shift-flag bits (kBios* of pc/pc.h).
struct MouseSample {
    uint16_t col, row;
    uint16_t buttons;
    uint8_t modifiers;
    bool offScreen;  // the pointer is outside the 80 x 25 screen
};

inline constexpr size_t kMaxInputKeys = 512;    // further keys are dropped
inline constexpr size_t kMaxMouseSamples = 64;  // the oldest sample goes first
inline constexpr int kMaxWheelNotches = 32;     // wheel notches kept, each way
inline constexpr uint64_t kPasteIdleMs = 1000;  // a paste this long without text has ended

struct TermInput {
    std::deque<KeyCode> keys;     // decoded keys, oldest first; bounded
    uint8_t heldModifiers = 0;    // modifiers held now, from kitty or win32-input-mode events
    bool modifierEvents = false;  // a protocol has reported modifier press/release
    std::deque<MouseSample> mouseQueue;  // reports not yet seen by a poll (bounded)
    MouseSample mouse{};                 // the state the last poll saw
    bool pressFresh = false;             // that poll saw a button go down
    int wheelNotches = 0;                // wheel notches not handed on: down +, up -
    bool mouseReported = false;          // the terminal has sent any mouse report
    bool kittySupported = false;         // it answered CSI ? u
    bool attributesAnswered = false;     // it answered the primary device attributes request
    uint32_t statusAnswers = 0;          // its answers to CSI 5 n status requests so far
    bool syncModeAnswered = false;       // it answered the mode query for mode 2026
    bool syncModeKnown = false;          // that answer says it knows the mode
    bool focusOut = false;               // its last focus report said the focus went away
    bool gnuScreen = false;              // its secondary device attributes name GNU screen
    // Set by the caller where a source outside these bytes tells the held
    // modifiers (the X server, the Linux console's shift state): it runs,
    // and whether Alt is held as the bytes are fed.
    bool altWatched = false;
    bool altHeld = false;
    // Set by the caller: until this time (ms) an answer to one of its own
    // queries is owed, so that an Esc may be the start of it; 0 when none is.
    uint64_t answerDue = 0;
    std::string pending;        // an incomplete sequence, bounded
    uint64_t pendingSince = 0;  // ms at which it began

    // Decoder state of its own.
    uint8_t heldKeys = 0;         // which modifier keys are down, one bit per side
    bool pasting = false;         // inside a bracketed paste
    uint64_t pastedAt = 0;        // ms at which its last bytes came
    bool skipping = false;        // dropping the rest of an overlong sequence
    bool escAlone = false;        // the pending sequence began with an Esc that ended its read
    bool escHeld = false;         // the pending Esc waited past the Esc delay for an answer
    std::string unwrapped;        // characters taken out of win32-input-mode records
    uint64_t unwrappedSince = 0;  // ms at which its incomplete sequence began
    bool unwrappedEscAlone = false;
    bool unwrappedSkipping = false;
    char16_t highSurrogate = 0;     // the first half of a UTF-16 pair from such records
    bool lastQueuedMotion = false;  // the newest queued mouse sample came from a move
};

// Decodes the bytes read from the terminal. Call ExpireInput first when
// InputDeadline has passed, so that a lone Esc is not joined to later bytes.
void FeedInput(TermInput& in, const char* bytes, size_t count, uint64_t nowMs);
// A lone Esc (or Esc-prefix) pending for escDelayMs becomes its keys; any other
// incomplete sequence that old is dropped. A sequence begun by Esc while an
// answer is owed waits for its rest until answerDue. A bracketed paste that
// has had no text for kPasteIdleMs has ended, end marker or not (the
// terminal's answers and reports inside it are no text).
void ExpireInput(TermInput& in, uint64_t nowMs, uint32_t escDelayMs);
// When ExpireInput has work next: the Esc delay of a pending sequence, or the
// end of a paste whose end marker never came; UINT64_MAX when nothing waits.
uint64_t InputDeadline(const TermInput& in, uint32_t escDelayMs);
