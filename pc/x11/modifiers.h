// Held Shift, Ctrl and Alt read from the X server the terminal's window lives
// on: the keymap of the modifier keys alone, counted only while the focus is
// in the terminal's window. The connection itself stands behind XServer, so
// the logic runs against a fake as well.
#pragma once

#include <cstdint>
#include <memory>

using XWindowId = unsigned long;

inline constexpr XWindowId kXNone = 0;         // no focus
inline constexpr XWindowId kXPointerRoot = 1;  // the focus follows the pointer

// One connection to an X server. Each call answers false when the server
// could not answer it; Lost() tells whether the connection is gone for good.
class XServer {
public:
    virtual ~XServer() = default;
    virtual XWindowId Root() = 0;
    // The keycode a keysym is on; 0 when no key has it.
    virtual uint8_t KeycodeOf(unsigned long keysym) = 0;
    // The 256 keys' held bits, keycode k at bit k % 8 of byte k / 8.
    virtual bool Keymap(uint8_t keys[32]) = 0;
    virtual bool Focus(XWindowId& window) = 0;
    // False also when there is no such window (any more).
    virtual bool Parent(XWindowId window, XWindowId& parent) = 0;
    // The child of the root that holds the pointer, kXNone over the root itself.
    virtual bool PointerTopLevel(XWindowId& window) = 0;
    virtual bool Lost() const = 0;
};

class XModifiers {
public:
    // Takes the connection; `terminalWindow` is the terminal's window from
    // WINDOWID, kXNone when it did not say. False (and the source off) when
    // none of the modifier keys has a keycode or the window is not on this
    // server.
    bool Start(std::unique_ptr<XServer> server, XWindowId terminalWindow);
    bool Live() const { return server_ != nullptr; }
    // The BIOS shift bits (kBios* of pc/pc.h) of the Shift, Ctrl and Alt
    // keys held now. Asks the server at most once per kPollMs; the last
    // answer stands in between. `focusReportedOut`: the terminal's own focus
    // reports say it lost the focus, which decides when it gave no window.
    // Nothing is held while the focus is elsewhere. A lost connection turns
    // the source off for good.
    uint8_t Held(uint64_t nowMs, bool focusReportedOut);

    static constexpr uint64_t kPollMs = 10;

private:
    struct ModifierKey {
        uint8_t keycode;
        uint8_t bios;
    };
    bool TerminalFocused();
    bool TopLevel(XWindowId window, XWindowId& top);
    void Stop() { server_.reset(); }

    std::unique_ptr<XServer> server_;
    XWindowId root_ = kXNone;
    XWindowId terminal_ = kXNone;
    ModifierKey keys_[8] = {};
    int keyCount_ = 0;
    bool polled_ = false;
    uint64_t polledAt_ = 0;
    uint8_t held_ = 0;
    XWindowId lastFocus_ = kXNone;  // the focus window the verdict below is for
    bool lastFocusOurs_ = false;
};
