#include "pc/x11/modifiers.h"

#include <utility>

#include "pc/pc.h"

namespace {
// The keysyms of the modifier keys and the BIOS shift bit each one sets.
struct KeysymBit {
    unsigned long keysym;
    uint8_t bios;
};
constexpr KeysymBit kModifierKeysyms[] = {
    {0xFFE1, kBiosLeftShift},   // Shift_L
    {0xFFE2, kBiosRightShift},  // Shift_R
    {0xFFE3, kBiosCtrl},        // Control_L
    {0xFFE4, kBiosCtrl},        // Control_R
    {0xFFE7, kBiosAlt},         // Meta_L
    {0xFFE8, kBiosAlt},         // Meta_R
    {0xFFE9, kBiosAlt},         // Alt_L
    {0xFFEA, kBiosAlt},         // Alt_R
};
constexpr int kMaxWindowDepth = 64;  // a deeper tree is taken as broken
}  // namespace

bool XModifiers::Start(std::unique_ptr<XServer> server, XWindowId terminalWindow) {
    server_ = std::move(server);
    keyCount_ = 0;
    polled_ = false;
    lastFocus_ = kXNone;
    if (server_ == nullptr) return false;
    root_ = server_->Root();
    for (const KeysymBit& k : kModifierKeysyms) {
        const uint8_t keycode = server_->KeycodeOf(k.keysym);
        if (keycode != 0) keys_[keyCount_++] = ModifierKey{keycode, k.bios};
    }
    terminal_ = terminalWindow;
    XWindowId top = kXNone;
    if (keyCount_ == 0 || (terminal_ != kXNone && !TopLevel(terminal_, top))) {
        Stop();
        return false;
    }
    return true;
}

bool XModifiers::TopLevel(XWindowId window, XWindowId& top) {
    for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
        XWindowId parent = kXNone;
        if (!server_->Parent(window, parent)) return false;
        if (parent == root_ || parent == kXNone) {
            top = window;
            return true;
        }
        window = parent;
    }
    return false;
}

bool XModifiers::TerminalFocused() {
    XWindowId focus = kXNone;
    if (!server_->Focus(focus) || focus == kXNone) return false;
    XWindowId ours = kXNone;
    if (focus == kXPointerRoot || focus == root_) {
        // The keys go to the window under the pointer.
        XWindowId under = kXNone;
        return TopLevel(terminal_, ours) && server_->PointerTopLevel(under) && under == ours;
    }
    // The same top-level window: the focus may be on the terminal's frame
    // or its toplevel shell as well as on the window it named.
    if (focus != lastFocus_) {
        XWindowId theirs = kXNone;
        lastFocusOurs_ = TopLevel(terminal_, ours) && TopLevel(focus, theirs) && theirs == ours;
        lastFocus_ = focus;
    }
    return lastFocusOurs_;
}

uint8_t XModifiers::Held(uint64_t nowMs, bool focusReportedOut) {
    if (!Live()) return 0;
    if (polled_ && nowMs - polledAt_ < kPollMs) return held_;
    polled_ = true;
    polledAt_ = nowMs;
    uint8_t keymap[32] = {};
    uint8_t held = 0;
    if (server_->Keymap(keymap))
        for (int i = 0; i < keyCount_; ++i)
            if (keymap[keys_[i].keycode / 8] & (1u << (keys_[i].keycode % 8)))
                held |= keys_[i].bios;
    if (held != 0) {
        const bool focused = terminal_ == kXNone ? !focusReportedOut : TerminalFocused();
        if (!focused) held = 0;
    }
    if (server_->Lost()) {
        Stop();
        held = 0;
    }
    held_ = held;
    return held_;
}
