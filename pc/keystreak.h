// A streak of KeyReady calls with no other PC service between them: a busy
// loop of key checks (the search). Both real backends let such a loop look
// at the input at most once a millisecond, so a check costs no system call,
// and call the idle wait once the streak has gone on long enough for the
// blanker's loop to be the one checking.
#pragma once

#include <cstdint>

inline constexpr uint64_t kKeyReadyStreakMs = 200;  // KeyReady alone for this long: idle
inline constexpr uint64_t kStreakLookMs = 1;        // a streak looks at the input this often

struct KeyReadyStreak {
    bool on = false;     // KeyReady called with no other service since
    uint64_t start = 0;  // when the streak began
    uint64_t look = 0;   // when it last looked at the input
};

// At a KeyReady call at `now`: true when the call may answer "no key"
// without looking, since the streak looked less than a millisecond ago.
inline bool StreakSkipsLook(KeyReadyStreak& s, uint64_t now, bool noKeys) {
    if (!s.on) {
        s.on = true;
        s.start = now;
    } else if (noKeys && now - s.look < kStreakLookMs && now - s.start <= kKeyReadyStreakMs) {
        return true;
    }
    s.look = now;
    return false;
}

// Whether the streak has lasted long enough that the backend should idle.
inline bool StreakIdles(const KeyReadyStreak& s, uint64_t now) {
    return now - s.start > kKeyReadyStreakMs;
}
