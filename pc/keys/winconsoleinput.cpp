/*
 * Translates console key, mouse and focus records into queued key codes, shift and lock flags, and
 * mouse samples, all kept in one WinConsoleInput. Key and mouse records both pass through
 * SyncSides, so either kind can correct the modifiers. Button changes go through PushSample into a
 * bounded queue that PollWinConsoleMouse later drains, while plain movement only replaces the
 * current state. Wheel notches become arrow keys or a count that the next poll reports and clears.
 */
#include "pc/keys/winconsoleinput.h"

#include "pc/keys/keymap.h"
#include "pc/keys/keys.h"
#include "pc/keys/winconsolekey.h"

namespace {

constexpr int kMaxRepeat = 16;  // a record's repeat count is taken up to this

// Anything but Shift or Ctrl counts as Alt, so callers must rule out a modifier of 0 first.
uint8_t SidesOf(uint8_t modifier) {
    if (modifier == kModShift) return kHeldShifts;
    if (modifier == kModCtrl) return kHeldCtrls;
    return kHeldAlts;
}

// Brings the held sides in line with the control-key state of a record,
// except for the modifier `keep` that the record itself moved. Ctrl and Alt
// name their side in the state; Shift does not, so a Shift the state holds
// and no key event announced counts as the left one.
void SyncSides(WinConsoleInput& in, uint32_t state, uint8_t keep) {
    if (keep != kModShift) {
        if (!(state & kShiftPressed))
            in.heldSides &= static_cast<uint8_t>(~kHeldShifts);
        else if (!(in.heldSides & kHeldShifts))
            in.heldSides |= kHeldLeftShift;
    }
    // Ctrl and Alt are rebuilt from nothing, so a release that never arrived is repaired by the
    // next record.
    if (keep != kModCtrl) {
        in.heldSides &= static_cast<uint8_t>(~kHeldCtrls);
        if (state & kLeftCtrlPressed) in.heldSides |= kHeldLeftCtrl;
        if (state & kRightCtrlPressed) in.heldSides |= kHeldRightCtrl;
    }
    if (keep != kModAlt) {
        in.heldSides &= static_cast<uint8_t>(~kHeldAlts);
        if (state & kLeftAltPressed) in.heldSides |= kHeldLeftAlt;
        if (state & kRightAltPressed) in.heldSides |= kHeldRightAlt;
    }
    in.locks = 0;
    if (state & kScrollLockOn) in.locks |= kBiosScrollLock;
    if (state & kNumLockOn) in.locks |= kBiosNumLock;
    if (state & kCapsLockOn) in.locks |= kBiosCapsLock;
}

void PushKey(WinConsoleInput& in, int code) {
    // A full queue refuses new keys and keeps the older ones, unlike the sample queue below.
    if (code != kNoKey && in.keys.size() < kMaxWinConsoleKeys)
        in.keys.push_back(static_cast<KeyCode>(code));
}

void PushSample(WinConsoleInput& in, ButtonSample sample) {
    if (in.samples.size() == kMaxButtonSamples) in.samples.pop_front();
    in.samples.push_back(sample);
}

uint16_t Clamp(int v, int last) {
    return static_cast<uint16_t>(v < 0 ? 0 : v > last ? last : v);
}

}  // namespace

void FeedWinConsoleKey(WinConsoleInput& in, const WinConsoleKeyEvent& event) {
    // A character outside the basic plane comes as two records.
    char32_t ch = event.unit;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        if (event.down) in.highSurrogate = event.unit;
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        const char32_t high = in.highSurrogate;
        in.highSurrogate = 0;
        // The stored half is used up even when no character results. For a pair D83D, DE00 the sum
        // is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (!event.down || high == 0) return;
        ch = 0x10000 + ((high - 0xD800) << 10) + (ch - 0xDC00);
    }

    const ModifierKey modifier = RecordModifier(event.vk, event.scan, event.state);
    if (modifier.modifier != 0) {
        const uint8_t sides = SidesOf(modifier.modifier);
        // Left sides sit on the even bits (0x55) and right sides on the odd ones (0xAA), so the
        // mask leaves one side of this modifier.
        const uint8_t side = static_cast<uint8_t>(sides & (modifier.right ? 0xAA : 0x55));
        if (event.down)
            in.heldSides |= side;
        else
            in.heldSides &= static_cast<uint8_t>(~side);
        SyncSides(in, event.state, modifier.modifier);
        return;
    }
    SyncSides(in, event.state, 0);
    if (!event.down || IsLockKey(event.vk)) return;
    const int code = RecordKeyCode(event.vk, event.scan, ch, event.state);
    // A count of 0 still means one press; a count of 40 is cut to 16.
    const int repeat = event.repeat == 0 ? 1 : event.repeat;
    for (int i = 0; i < repeat && i < kMaxRepeat; ++i) PushKey(in, code);
}

void FeedWinConsoleMouse(WinConsoleInput& in, const WinConsoleMouseEvent& event,
                         bool pointerShown) {
    SyncSides(in, event.state, 0);
    const bool onScreen = event.col >= 0 && event.col < 80 && event.row >= 0 && event.row < 25;
    if (event.flags & kMouseWheeled) {
        // Only the sign matters: a high word of 0xFF88 is -120 and counts as one notch towards the
        // user.
        const int16_t delta = static_cast<int16_t>(event.buttons >> 16);
        if (delta == 0) return;
        if (pointerShown) {
            for (int i = 0; i < kWheelLines; ++i) PushKey(in, delta > 0 ? kKeyUp : kKeyDown);
        } else {
            const int count = in.wheel + (delta > 0 ? -1 : 1);
            in.wheel = static_cast<int8_t>(count < -127 ? -127 : count > 127 ? 127 : count);
        }
        return;
    }
    // Buttons pressed outside the screen are no click.
    const uint16_t buttons = onScreen ? static_cast<uint16_t>(event.buttons & 0x7) : 0;
    const ButtonSample now{Clamp(event.col, 79), Clamp(event.row, 24), buttons};
    // Leaving the screen with a button down makes buttons 0, which queues a release at the clamped
    // edge cell.
    if (buttons != in.mouse.buttons) PushSample(in, now);
    in.mouse = now;
    in.onScreen = onScreen;
}

void WinConsoleFocusLost(WinConsoleInput& in) {
    // Lock states and queued keys stay.
    in.heldSides = 0;
}

uint8_t WinConsoleShiftFlags(const WinConsoleInput& in) {
    return static_cast<uint8_t>(in.locks | HeldShiftFlags(in.heldSides));
}

ButtonSample PollWinConsoleMouse(WinConsoleInput& in) {
    ButtonSample s = in.mouse;
    if (in.pressAgain) {
        s = in.press;
        in.pressAgain = false;
    } else if (!in.samples.empty()) {
        s = in.samples.front();
        in.samples.pop_front();
        // Only a newly pressed button arms the repeat: after a poll of 0, queued samples 1, 0 are
        // reported as 1, 1, 0.
        if ((s.buttons & ~in.polledButtons) != 0) {
            in.press = s;
            in.pressAgain = true;
        }
    }
    in.polledButtons = s.buttons;
    // A wheel count of -1 with the left button down gives 0xFF01.
    s.buttons = static_cast<uint16_t>(static_cast<uint8_t>(in.wheel) << 8 | (s.buttons & 0xFF));
    in.wheel = 0;
    return s;
}

void ForgetButtonHistory(WinConsoleInput& in) {
    in.samples.clear();
    // Without this the next poll would still return the saved press.
    in.pressAgain = false;
    in.wheel = 0;
}
