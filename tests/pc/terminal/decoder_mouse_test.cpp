// Mouse reports from the terminal: SGR (and X10) reports as the samples that
// the polls of interrupt 33h function 3 see, and the wheel as notches.
#include <gtest/gtest.h>

#include "decoder_util.h"
#include "pc/terminal/mousefeed.h"

namespace {

// These tests feed mouse report bytes to a fresh TermInput through KeysOf, which must yield no
// keys, and then inspect what the decoder stored. Button and motion reports are read back one poll
// at a time with PollMouse and compared as Seen rows. Wheel reports are checked in the
// wheelNotches total instead. Polling consumes queued samples, so the order of the polls is part
// of what is tested.
struct Seen {
    uint16_t col, row, buttons;
    uint8_t modifiers;
    // The default lets on-screen rows of the table stop after four values.
    bool offScreen = false;
    bool operator==(const Seen&) const = default;
};

// Each call advances the decoder's mouse state. Exactly `count` polls are made, so samples left in
// the queue after them go unnoticed.
std::vector<Seen> Polls(TermInput& in, int count) {
    std::vector<Seen> seen;
    for (int i = 0; i < count; ++i) {
        const MouseSample s = PollMouse(in);
        seen.push_back({s.col, s.row, s.buttons, s.modifiers, s.offScreen});
    }
    return seen;
}

TEST(TermDecoderMouse, ReportsBecomeSamples) {
    // Report coordinates count from 1, samples from 0: 10;25 becomes column 9, row 24. Buttons
    // form a mask of 1 left, 2 right and 4 middle, so pressing right and then middle gives 2, then
    // 6, and releasing right leaves 4. In the report's first number 32 marks motion, while 4, 8
    // and 16 are modifiers: 24 is 8 + 16 and arrives as 0x0C.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Seen> polls;
    } cases[] = {
        {"press and release in one read: the press is seen by two polls",
         "\x1b[<0;10;25M\x1b[<0;10;25m",
         {{9, 24, 1, 0}, {9, 24, 1, 0}, {9, 24, 0, 0}, {9, 24, 0, 0}}},
        {"right and middle buttons",
         "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m",
         {{0, 0, 2, 0}, {0, 0, 2, 0}, {0, 0, 6, 0}, {0, 0, 6, 0}, {0, 0, 4, 0}}},
        {"drag joins its moves",
         "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M\x1b[<0;3;1m",
         {{0, 0, 1, 0}, {0, 0, 1, 0}, {2, 0, 1, 0}, {2, 0, 0, 0}}},
        {"motion without buttons", "\x1b[<35;40;12M", {{39, 11, 0, 0}, {39, 11, 0, 0}}},
        {"modifiers of the press and of the release",
         "\x1b[<4;1;1M\x1b[<24;1;1m",
         {{0, 0, 1, 0x02}, {0, 0, 1, 0x02}, {0, 0, 0, 0x0C}}},
        {"X10 report", "\x1b[M !!\x1b[M#!!", {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},
        {"malformed reports ignored", "\x1b[<0;0;5M\x1b[<0;5M\x1b[<;1;1M", {{0, 0, 0, 0}}},
        // rxvt-unicode fills motion reports with the last button and
        // modifiers used: a move is a move, never a press, a release or a shift.
        {"motion after a release keeps the button up",
         "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<32;6;5M",
         {{4, 4, 1, 0}, {4, 4, 1, 0}, {4, 4, 0, 0}, {5, 4, 0, 0}}},
        {"motion naming Alt and Shift", "\x1b[<44;6;5M", {{5, 4, 0, 0}}},
        {"motion with another button held keeps the left one",
         "\x1b[<0;5;5M\x1b[<34;6;5M",
         {{4, 4, 1, 0}, {4, 4, 1, 0}, {5, 4, 1, 0}}},
        // Outside the 80 x 25 screen: no press, and the pointer is not there.
        {"press and release right of the screen",
         "\x1b[<0;81;10M\x1b[<0;81;10m",
         {{0, 0, 0, 0, true}, {0, 0, 0, 0, true}}},
        {"press below the screen", "\x1b[<0;10;26M", {{0, 0, 0, 0, true}}},
        {"drag out of the screen and release there",
         "\x1b[<0;80;25M\x1b[<32;120;40M\x1b[<0;120;40m",
         {{79, 24, 1, 0}, {79, 24, 1, 0}, {79, 24, 1, 0, true}, {79, 24, 0, 0, true}}},
        {"back on the screen",
         "\x1b[<35;100;5M\x1b[<0;3;4M",
         {{0, 0, 0, 0, true}, {2, 3, 1, 0}, {2, 3, 1, 0}}},
    };
    for (const Case& c : cases) {
        TermInput in;
        EXPECT_EQ(KeysOf(in, c.bytes), Keys{}) << c.what;
        // The expected list sets the number of polls. A press takes two rows, because two polls
        // see it before the next sample's turn.
        EXPECT_EQ(Polls(in, static_cast<int>(c.polls.size())), c.polls) << c.what;
    }
}

TEST(TermDecoderMouse, WheelCountsNotches) {
    struct Case {
        const char* what;
        std::string bytes;
        // Signed sum of the notches, up being -1 and down +1. Modifier bits don't change the
        // direction: 73 is 65 + 8, still one notch down. With the motion bit, 64 + 32 = 96 adds
        // nothing.
        int notches;
    } cases[] = {
        {"up", "\x1b[<64;5;5M", -1},
        {"down twice", "\x1b[<65;5;5M\x1b[<65;5;5M", 2},
        {"up and down", "\x1b[<64;5;5M\x1b[<65;5;5M", 0},
        {"sideways and a release", "\x1b[<66;5;5M\x1b[<64;5;5m", 0},
        {"with modifiers, outside the screen", "\x1b[<73;100;5M", 1},
        {"motion after a notch is no notch (rxvt-unicode)", "\x1b[<64;5;5M\x1b[<96;6;5M", -1},
    };
    for (const Case& c : cases) {
        TermInput in;
        EXPECT_EQ(KeysOf(in, c.bytes), Keys{}) << c.what;
        EXPECT_EQ(in.wheelNotches, c.notches) << c.what;
        // Holds even where the sum stays 0, as for sideways notches.
        EXPECT_TRUE(in.mouseReported) << c.what;
        EXPECT_EQ(PollMouse(in).buttons, 0) << c.what;
    }
    // A hundred notches in one read must stop at the cap, not add up to 100 notches of scrolling.
    TermInput spun;
    std::string many;
    for (int i = 0; i < 100; ++i) many += "\x1b[<65;5;5M";
    KeysOf(spun, many);
    EXPECT_EQ(spun.wheelNotches, kMaxWheelNotches);
}

TEST(TermDecoderMouse, QueueStaysBounded) {
    TermInput in;
    std::string clicks;
    // 500 clicks make 1000 reports in one read, with no poll in between to drain the queue.
    for (int i = 0; i < 500; ++i) clicks += "\x1b[<0;1;1M\x1b[<0;1;1m";
    KeysOf(in, clicks);
    EXPECT_LE(in.mouseQueue.size(), kMaxMouseSamples);
    // The newest reports are kept: the last one seen is the final release.
    MouseSample last{};
    while (!in.mouseQueue.empty()) last = PollMouse(in);
    // If a full queue refused new reports instead of dropping old ones, the final release could be
    // lost and the button would seem held.
    EXPECT_EQ(last.buttons, 0);
}

}  // namespace
