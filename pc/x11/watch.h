// The X server's held modifiers, asked on a thread of their own. Every call
// of the X library waits for the server's answer, and a server that stops
// answering (stopped or hung, or behind a network path that drops its
// packets) would hold the program inside such a call for good: no key, no
// clock, no quit. So the program only ever reads the last answer, and the
// thread connects and then asks the server whenever a fresher answer is
// wanted. A request the server leaves unanswered for kLateMs counts as
// nothing held, until it answers again. An answer that differs from the one
// before makes ChangedFd readable, so that a wait can end at once for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pc/x11/modifiers.h"

class XModifierWatch {
public:
    // Starts `source` on the watch's thread with `start` (StartXModifiers,
    // or a fake server's). Only the first call does anything.
    using Starter = std::function<bool(XModifiers& source)>;
    void Start(Starter start);
    // The source has started, and has not failed or been lost since.
    bool Live() const;
    // The BIOS shift bits of the last answer, 0 when it is kLateMs old (a
    // request is late, or none was made for that long); asks for a new
    // answer when the last request is kPollMs old (the arguments as for
    // XModifiers::Held). Never waits for the server.
    uint8_t Held(uint64_t nowMs, bool focusReportedOut);
    // Readable when an answer has changed since TakeChange; -1 before Start.
    int ChangedFd() const;
    void TakeChange();

    static constexpr uint64_t kLateMs = 250;

private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared, const Starter& start);
    // Shared with the thread, which the server may hold for good.
    std::shared_ptr<Shared> shared_;
};
