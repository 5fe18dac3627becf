// Windows Terminal's win32-input-mode: each key event as the console record
// CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _ (virtual key, scan code, UTF-16 unit,
// key down, control-key state, repeat count).
#include "pc/keys/keymap.h"
#include "pc/keys/winconsolekey.h"
#include "pc/terminal/decoder_parts.h"

namespace {

constexpr int kMaxRepeat = 16;

// Shift, Ctrl or Alt going down or up.
void ModifierKeyEvent(TermInput& in, ModifierKey key, uint32_t state, bool down) {
    uint8_t side;
    if (key.modifier == kModShift)
        side = key.right ? kHeldRightShift : kHeldLeftShift;
    else if (key.modifier == kModCtrl)
        side = key.right ? kHeldRightCtrl : kHeldLeftCtrl;
    else
        side = key.right ? kHeldRightAlt : kHeldLeftAlt;
    uint8_t held = in.heldKeys;
    if (down)
        held |= side;
    else
        held &= static_cast<uint8_t>(~side);
    SetHeldKeys(in, held);
    SyncHeldKeys(in, RecordMods(state), key.modifier);
}

}  // namespace

void DecodeWin32Record(TermInput& in, const CsiSequence& seq, uint64_t nowMs) {
    const int vk = seq.Get(0, 0, 0), scan = seq.Get(1, 0, 0), unit = seq.Get(2, 0, 0);
    const uint32_t state = static_cast<uint32_t>(seq.Get(4, 0, 0));
    const bool down = seq.Get(3, 0, 0) == 1;
    const int repeat = seq.Get(5, 0, 1);
    in.modifierEvents = true;

    // The UTF-16 unit: a pair's first half waits for its second.
    char32_t ch = static_cast<char32_t>(unit & 0xFFFF);
    if (down && ch >= 0xD800 && ch <= 0xDBFF) {
        in.highSurrogate = static_cast<char16_t>(ch);
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (!down) return;
        const char32_t high = in.highSurrogate;
        in.highSurrogate = 0;
        if (high == 0) return;
        ch = 0x10000 + ((high - 0xD800) << 10) + (ch - 0xDC00);
    }

    if (vk == 0) {
        // Characters the terminal passes on as records, such as the bytes of
        // a mouse report or a paste: decoded as if they had come directly.
        if (down && ch != 0) {
            std::string bytes;
            AppendUtf8(bytes, ch);
            FeedUnwrapped(in, bytes, nowMs);
        }
        return;
    }
    const ModifierKey modifier =
        RecordModifier(static_cast<uint16_t>(vk), static_cast<uint16_t>(scan), state);
    if (modifier.modifier != 0) {
        ModifierKeyEvent(in, modifier, state, down);
        return;
    }
    SyncHeldKeys(in, RecordMods(state));
    if (!down || IsLockKey(static_cast<uint16_t>(vk))) return;
    const int code =
        RecordKeyCode(static_cast<uint16_t>(vk), static_cast<uint16_t>(scan), ch, state);
    for (int i = 0; i < repeat && i < kMaxRepeat; ++i) PushKeyCode(in, code);
}
