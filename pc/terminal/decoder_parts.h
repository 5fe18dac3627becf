// The pieces of the input decoder shared by its files: the parsed form of a
// control sequence and the handlers of each protocol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/terminal/decoder.h"

// A control sequence split into its fields (separated by ';') and the
// subfields of each (separated by ':'); absent numbers are -1.
struct CsiSequence {
    static constexpr int kFields = 8, kSubs = 4;
    char marker = 0;  // a private marker '<', '=', '>' or '?' before the fields, or 0
    int fieldCount = 0;
    int field[kFields][kSubs];
    char intermediate = 0;  // the last intermediate byte (0x20-0x2F), or 0
    char final = 0;

    int Get(int f, int sub = 0, int absent = -1) const {
        return f < fieldCount && field[f][sub] >= 0 ? field[f][sub] : absent;
    }
};

// Adds a key unless the queue is full.
void PushKey(TermInput& in, KeyCode key);
void PushKeyCode(TermInput& in, int code);  // kNoKey adds nothing

// Held modifier keys (kHeld* of pc/keys/keymap.h).
void SetHeldKeys(TermInput& in, uint8_t heldKeys);
// Brings the held keys in line with a modifier state (kMod bits) that came
// with an event: a side is added only when neither is held, so a missed
// release cannot leave a modifier stuck.
// `keep` names modifiers (kMod bits) left as they are.
void SyncHeldKeys(TermInput& in, uint8_t mods, uint8_t keep = 0);

// Whether a sequence is one the terminal sends of itself or as an answer
// (device attributes, status, mode and kitty answers, mouse and focus
// reports), not for a key.
bool IsReport(const CsiSequence& seq);

// Handlers of complete sequences. `inner` is set for characters taken out of
// win32-input-mode records, which are not unwrapped again.
void DispatchCsi(TermInput& in, const CsiSequence& seq, bool alt, bool inner, uint64_t nowMs);
void DispatchSs3(TermInput& in, char final, uint8_t mods);
void DecodeKittyKey(TermInput& in, const CsiSequence& seq);
void DecodeWin32Record(TermInput& in, const CsiSequence& seq, uint64_t nowMs);
void DecodeX10Mouse(TermInput& in, uint8_t button, uint8_t x, uint8_t y);

// Decodes characters unwrapped from records, which may form sequences of their own.
void FeedUnwrapped(TermInput& in, std::string_view chars, uint64_t nowMs);
// Appends a code point in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
