// The KeyReady streak both real backends share: a busy loop of key checks
// looks at the input at most once a millisecond, answers at once when a key
// is waiting, and reaches the idle wait after 200 ms.
#include "pc/keystreak.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyReadyStreak, LooksOnceAMillisecondUntilIdle) {
    struct Call {
        uint64_t now;
        bool noKeys;
        bool skips;
        bool idles;
    };
    const Call calls[] = {
        {1000, true, false, false},   // the streak's first call looks
        {1000, true, true, false},    // the same millisecond: no look
        {1000, false, false, false},  // a key waits: always looked at
        {1001, true, false, false},   // a millisecond on: looks again
        {1200, true, false, false},   // 200 ms: still not idle
        {1200, true, true, false},
        {1201, true, false, true},  // past 200 ms: looks every call, idles
        {1201, true, false, true},
    };
    KeyReadyStreak streak;
    for (const Call& c : calls) {
        EXPECT_EQ(StreakSkipsLook(streak, c.now, c.noKeys), c.skips) << c.now;
        EXPECT_EQ(StreakIdles(streak, c.now), c.idles) << c.now;
    }
}

TEST(KeyReadyStreak, AnotherServiceStartsAFreshStreak) {
    KeyReadyStreak streak;
    EXPECT_FALSE(StreakSkipsLook(streak, 1000, true));
    EXPECT_TRUE(StreakIdles(streak, 1300));
    streak.on = false;  // a tick read, a mouse poll, a key read
    EXPECT_FALSE(StreakSkipsLook(streak, 1300, true));
    EXPECT_FALSE(StreakIdles(streak, 1300));
    EXPECT_TRUE(StreakSkipsLook(streak, 1300, true));
}

}  // namespace
