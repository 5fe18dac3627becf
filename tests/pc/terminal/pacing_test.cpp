// Frame pacing against modelled lines: frames sent, answers at the times such
// a line gives them, and whether the next frame waits and how large it may be.
#include "pc/terminal/pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/terminal/renderer.h"

namespace {

constexpr size_t kRequest = 4;  // CSI 5 n after each frame
constexpr size_t kStart = 100;  // the modes set at the start, before the first frame

// At `at`: a frame of `frame` bytes sent (0: none), or the answers counted
// so far (0: none new); then whether the next frame waits and its limit.
struct Step {
    uint64_t at;
    size_t frame;
    uint32_t answers;
    bool waits;
    size_t limit;
};

struct Line {
    const char* what;
    std::vector<Step> steps;
};

constexpr size_t kWhole = kWholeFrame;

TEST(FramePacing, WaitsOnlyWhileTheLineIsBusy) {
    const Line lines[] = {
        {"a terminal that never answers: every frame at once",
         {{0, 2600, 0, false, kWhole},
          {1000, 30, 0, false, kWhole},
          {1010, 2000, 0, false, kWhole},
          {20000, 30, 0, false, kWhole}}},
        // 960 bytes a second, no delay of its own: the first frame's answer
        // after 2.8 s, a clock tick's after 35 ms.
        {"9600 baud",
         {{0, 2600, 0, false, kWhole},  // not heard from yet: not waited for
          {2817, 0, 1, false, kWhole},  // one answer tells no rate
          {3000, 30, 0, true, kWhole},  // until it is known, each answer awaited
          {3035, 0, 2, false, 256},     // 959 bytes a second: the shortest frame
          {3100, 256, 0, true, 256},    // the line busy for 271 ms
          {3360, 0, 0, true, 256},      // more owed than it carries in a round trip
          {3371, 0, 3, false, 256}}},
        // 11,520 bytes a second: a frame holds what the line carries in 0.1 s.
        {"115200 baud, then no answers",
         {{0, 2600, 0, false, kWhole},
          {235, 0, 1, false, kWhole},
          {1000, 30, 0, true, kWhole},
          {1003, 0, 2, false, 1150},
          {2000, 1150, 0, true, 1150},   // 100 ms on the line
          {2080, 0, 0, false, 1150},     // 20 ms of it left: the next may go
          {2080, 1150, 0, true, 1150},   // two frames owed
          {2411, 0, 0, true, 1150},      // the first answer 4 times late ...
          {2412, 0, 0, false, 1150},     // ... is given up on
          {2412, 1150, 0, false, 1150},  // unpaced until an answer comes
          {2500, 0, 3, true, 1150}}},
        // No measurable rate: the large frame's answer took no longer than
        // the clock tick's.
        {"150 ms round trip, fast",
         {{0, 2600, 0, false, kWhole},
          {150, 0, 1, false, kWhole},
          {1000, 30, 0, true, kWhole},
          {1150, 0, 2, false, kWhole},
          {1200, 2000, 0, false, kWhole},  // never waits, never cut
          {1210, 1500, 0, false, kWhole},
          {1220, 6000, 0, false, kWhole}}},
        // 125,000 bytes a second: the large frame's answer 22 ms later.
        {"150 ms round trip, 1 Mbit/s",
         {{0, 2600, 0, false, kWhole},
          {172, 0, 1, false, kWhole},
          {1000, 30, 0, true, kWhole},
          {1150, 0, 2, false, 12136},
          {2000, 6000, 0, true, 12136},  // 49 ms on the line
          {2029, 0, 0, false, 12136},
          {2029, 2000, 0, true, 12136}}},
    };
    for (const Line& line : lines) {
        FramePacing p;
        PacingWrote(p, kStart);
        for (const Step& s : line.steps) {
            if (s.frame != 0) PacingAsked(p, s.frame + kRequest, s.at);
            if (s.answers != 0) PacingAnswers(p, s.answers, s.at);
            EXPECT_EQ(PacingBehind(p, s.at), s.waits) << line.what << " at " << s.at;
            EXPECT_EQ(PacingFrameLimit(p), s.limit) << line.what << " at " << s.at;
        }
    }
}

TEST(FramePacing, WaitEndsWhenTheLineIsFreeOrTheAnswerGivenUp) {
    FramePacing p;
    PacingAsked(p, 2704, 0);
    PacingAnswers(p, 1, 235);
    PacingAsked(p, 34, 1000);
    PacingAnswers(p, 2, 1003);
    PacingAsked(p, 1154, 2000);
    EXPECT_EQ(PacingWaitEnd(p, 2001), 2080u);  // 20 ms before the line is free
    EXPECT_EQ(PacingWaitEnd(p, 2080), 2412u);  // then the answer's patience
    PacingAnswers(p, 3, 2100);
    EXPECT_EQ(PacingWaitEnd(p, 2100), UINT64_MAX);
}

// How long an Esc may wait for the rest of an answer, and the end for the
// answers owed.
TEST(FramePacing, AnswersAwaitedByWhatTheyTook) {
    FramePacing p;
    EXPECT_EQ(PacingAnswerDue(p), 0u);
    PacingAsked(p, 2704, 1000);
    EXPECT_EQ(PacingAnswerDue(p), 1500u);       // not heard from: half a second
    EXPECT_EQ(PacingDrainEnd(p, 1100), 1600u);  // the same at the end
    EXPECT_EQ(PacingDrainEnd(p, 1600), 1750u);  // silent that long: it does not answer
    {
        // Silent for good: more requests than are kept, all long past.
        FramePacing silent;
        for (uint64_t t = 1000; t < 3000; t += 10) PacingAsked(silent, 30, t);
        EXPECT_EQ(PacingAnswerDue(silent), 1500u);       // an Esc is not held
        EXPECT_EQ(PacingDrainEnd(silent, 3000), 3150u);  // only for late reports
    }
    PacingAnswers(p, 1, 1300);  // a 300 ms round trip
    PacingAsked(p, 34, 2000);
    EXPECT_EQ(PacingAnswerDue(p), 3200u);       // four times it
    EXPECT_EQ(PacingDrainEnd(p, 2000), 2600u);  // twice it at the end
    p.patienceMs = 500;
    EXPECT_EQ(PacingAnswerDue(p), 2500u);
    EXPECT_EQ(PacingDrainEnd(p, 2000), 2500u);
    // The terminal was another program's meanwhile: nothing owed is awaited,
    // and an answer to what was asked before counts for no later request.
    PacingForget(p);
    EXPECT_FALSE(PacingOwed(p));
    EXPECT_EQ(PacingAnswerDue(p), 0u);
    PacingAnswers(p, 2, 2400);
    PacingAsked(p, 34, 2500);
    EXPECT_TRUE(PacingOwed(p));
    PacingAnswers(p, 3, 2510);
    EXPECT_FALSE(PacingOwed(p));
}

}  // namespace
