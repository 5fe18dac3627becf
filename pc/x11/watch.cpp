#include "pc/x11/watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// What the program and the thread share, under `lock`.
struct XModifierWatch::Shared {
    std::mutex lock;
    std::condition_variable asked;
    bool started = false;       // the source is on
    bool stopped = false;       // it did not start, or the connection was lost
    bool wanted = false;        // a request waits for the thread
    uint64_t askedAt = 0;       // the program's time of the last request
    bool focusOut = false;      // the terminal's focus reports, as of that request
    uint8_t held = 0;           // the last answer
    uint64_t answeredAt = 0;    // the time of the request it answered
    int changed[2] = {-1, -1};  // a pipe: a byte in it for a changed answer

    ~Shared() {
        for (int end : changed)
            if (end >= 0) close(end);
    }
};

void XModifierWatch::Serve(const std::shared_ptr<Shared>& shared, const Starter& start) {
    Shared& s = *shared;
    XModifiers source;
    const bool on = start(source);
    std::unique_lock<std::mutex> hold(s.lock);
    s.started = on;
    s.stopped = !on;
    while (!s.stopped) {
        s.asked.wait(hold, [&s] { return s.wanted; });
        s.wanted = false;
        const uint64_t at = s.askedAt;
        const bool focusOut = s.focusOut;
        hold.unlock();
        const uint8_t held = source.Held(at, focusOut);
        hold.lock();
        const bool news = held != s.held;
        s.held = held;
        s.answeredAt = at;
        s.stopped = !source.Live();
        if (news && write(s.changed[1], "x", 1) < 0) {
            // The pipe is full: the program has news to take already.
        }
    }
}

void XModifierWatch::Start(Starter start) {
    if (shared_ != nullptr) return;
    shared_ = std::make_shared<Shared>();
    if (pipe2(shared_->changed, O_NONBLOCK | O_CLOEXEC) != 0) {
        shared_->stopped = true;
        return;
    }
    // The program's signal handlers run on its own thread; only a fault of
    // the thread's own (in the X library) is taken there, so that it too
    // gives the terminal back.
    sigset_t quiet, saved;
    sigfillset(&quiet);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&quiet, fault);
    pthread_sigmask(SIG_SETMASK, &quiet, &saved);
    try {
        std::thread(Serve, shared_, std::move(start)).detach();
    } catch (const std::system_error&) {
        shared_->stopped = true;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

bool XModifierWatch::Live() const {
    if (shared_ == nullptr) return false;
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->started && !shared_->stopped;
}

uint8_t XModifierWatch::Held(uint64_t nowMs, bool focusReportedOut) {
    if (shared_ == nullptr) return 0;
    Shared& s = *shared_;
    const std::lock_guard<std::mutex> hold(s.lock);
    if (!s.started || s.stopped) return 0;
    if (!s.wanted && s.answeredAt == s.askedAt && nowMs - s.askedAt >= XModifiers::kPollMs) {
        s.wanted = true;
        s.askedAt = nowMs;
        s.focusOut = focusReportedOut;
        s.asked.notify_one();
    }
    return nowMs - s.answeredAt < kLateMs ? s.held : 0;
}

int XModifierWatch::ChangedFd() const {
    return shared_ != nullptr ? shared_->changed[0] : -1;
}

void XModifierWatch::TakeChange() {
    char bytes[64];
    if (shared_ != nullptr)
        while (read(shared_->changed[0], bytes, sizeof bytes) > 0) {
        }
}
