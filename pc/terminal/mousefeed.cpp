/*
 * Hands queued mouse reports to the program's polls one at a time and decides what becomes of the
 * wheel. A poll runs MousePollStarts, then the input read, then MousePolled; key checks and reads
 * go through KeyChecked and KeyRead. The MouseWatch flags tell a loop that polls from one that
 * does not, and after the latter Settle reduces the queue to its last state.
 */
#include "pc/terminal/mousefeed.h"

#include <algorithm>

#include "pc/keys/keymap.h"
#include "pc/terminal/decoder_parts.h"

namespace {

constexpr int kLinesPerNotch = 3;

// The queued reports count by the state they leave; the wheel by nothing.
void Settle(TermInput& in) {
    if (!in.mouseQueue.empty()) in.mouse = in.mouseQueue.back();
    in.mouseQueue.clear();
    in.lastQueuedMotion = false;
    in.pressFresh = false;
    in.wheelNotches = 0;
}

}  // namespace

void KeyChecked(TermInput& in, MouseWatch& watch, bool pointerShown) {
    if (watch.keyCheckSincePoll) watch.watched = false;  // key checks alone: a busy loop
    watch.keyCheckSincePoll = true;
    if (!watch.watched || !pointerShown) return;
    // Two notches give six Downs, minus one gives three Ups; the count ends at 0.
    for (; in.wheelNotches != 0; in.wheelNotches -= in.wheelNotches > 0 ? 1 : -1)
        for (int i = 0; i < kLinesPerNotch; ++i)
            PushKey(in, NamedKeyCode(in.wheelNotches > 0 ? NamedKey::Down : NamedKey::Up, 0));
}

void KeyRead(TermInput& in, MouseWatch& watch, bool waited) {
    watch.keyCheckSincePoll = false;
    if (waited) Settle(in);
}

void MousePollStarts(TermInput& in, MouseWatch& watch) {
    // Tested before the flag is set again, or clicks from the unpolled wait would be replayed.
    if (!watch.watched) Settle(in);
    watch.watched = true;
    watch.keyCheckSincePoll = false;
}

MouseSample PollMouse(TermInput& in) {
    if (in.pressFresh) {
        in.pressFresh = false;
        return in.mouse;
    }
    if (!in.mouseQueue.empty()) {
        const uint16_t before = in.mouse.buttons;
        in.mouse = in.mouseQueue.front();
        in.mouseQueue.pop_front();
        // Only newly set bits count: buttons going from 1 to 3 are a fresh press, from 3 to 1 not.
        in.pressFresh = (in.mouse.buttons & ~before) != 0;
    }
    return in.mouse;
}

uint16_t MousePolled(TermInput& in, bool pointerShown, MouseSample& seen) {
    seen = PollMouse(in);
    uint16_t bx = seen.buttons;
    if (!pointerShown && in.wheelNotches != 0) {
        const int moved = std::clamp(in.wheelNotches, -128, 127);
        // The count goes in as a signed byte: -1 puts 0xFF in BH. Notches beyond the clamp are
        // dropped.
        bx |= static_cast<uint16_t>(static_cast<uint8_t>(static_cast<int8_t>(moved)) << 8);
        in.wheelNotches = 0;
    }
    return bx;
}

uint8_t PressModifiers(const TermInput& in) {
    // A fresh press is returned again by the next poll, ahead of the queue.
    if (in.pressFresh) return in.mouse.modifiers;
    const MouseSample& next = in.mouseQueue.empty() ? in.mouse : in.mouseQueue.front();
    return next.buttons != 0 ? next.modifiers : 0;
}
