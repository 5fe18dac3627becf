// Mouse reports from the terminal: SGR (and X10) reports as the samples that
// the polls of interrupt 33h function 3 see, and the wheel as cursor keys.
#include <gtest/gtest.h>

#include "term_decoder_util.h"

namespace {

// Feeds mouse reports to the terminal decoder and compares the samples that later polls take from
// it. KeysOf puts the bytes in and returns any keys they made; PollMouse then takes queued samples
// from the same TermInput, so feeding has to come first. Seen holds the compared fields of a
// sample.
struct Seen {
    uint16_t col, row, buttons;
    uint8_t modifiers;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Polls(TermInput& in, int count) {
    std::vector<Seen> seen;
    for (int i = 0; i < count; ++i) {
        const MouseSample s = PollMouse(in);
        seen.push_back({s.col, s.row, s.buttons, s.modifiers});
    }
    return seen;
}

TEST(TermDecoderMouse, ReportsBecomeSamples) {
    // Reports count cells from 1 and samples from 0, so 10;25 becomes column 9, row 24. In the X10
    // form '!' is 33 and stands for cell 0. Once the queue is empty a poll repeats the last state.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Seen> polls;
    } cases[] = {
        {"press and release in one read: the press is seen by one poll",
         "\x1b[<0;10;25M\x1b[<0;10;25m",
         {{9, 24, 1, 0}, {9, 24, 0, 0}, {9, 24, 0, 0}}},
        {"right and middle buttons",
         "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m",
         {{0, 0, 2, 0}, {0, 0, 6, 0}, {0, 0, 4, 0}}},
        {"drag joins its moves",
         "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M\x1b[<0;3;1m",
         {{0, 0, 1, 0}, {2, 0, 1, 0}, {2, 0, 0, 0}}},
        {"motion without buttons", "\x1b[<35;40;12M", {{39, 11, 0, 0}, {39, 11, 0, 0}}},
        {"modifiers of the report",
         "\x1b[<4;1;1M\x1b[<24;1;1m",
         {{0, 0, 1, 0x02}, {0, 0, 0, 0x0C}}},
        {"X10 report", "\x1b[M !!\x1b[M#!!", {{0, 0, 1, 0}, {0, 0, 0, 0}}},
        {"malformed reports ignored", "\x1b[<0;0;5M\x1b[<0;5M\x1b[<;1;1M", {{0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        TermInput in;
        EXPECT_EQ(KeysOf(in, c.bytes), Keys{}) << c.what;
        EXPECT_EQ(Polls(in, static_cast<int>(c.polls.size())), c.polls) << c.what;
    }
}

TEST(TermDecoderMouse, WheelGivesThreeKeysANotch) {
    TermInput in;
    EXPECT_EQ(KeysOf(in, "\x1b[<64;5;5M"), Keys(3, 0x4800));
    EXPECT_EQ(KeysOf(in, "\x1b[<65;5;5M\x1b[<65;5;5M"), Keys(6, 0x5000));
    // Button 66 is no vertical wheel, and a release is no notch, so neither gives a key.
    EXPECT_EQ(KeysOf(in, "\x1b[<66;5;5M\x1b[<64;5;5m"), Keys{});
    EXPECT_TRUE(in.mouseReported);
    EXPECT_EQ(PollMouse(in).buttons, 0);
}

TEST(TermDecoderMouse, QueueStaysBounded) {
    TermInput in;
    std::string clicks;
    // A thousand reports go in without a poll between them, so the queue has to drop or join some.
    for (int i = 0; i < 500; ++i) clicks += "\x1b[<0;1;1M\x1b[<0;1;1m";
    KeysOf(in, clicks);
    EXPECT_LE(in.mouseQueue.size(), kMaxMouseSamples);
    // The newest reports are kept: the last one seen is the final release.
    MouseSample last{};
    while (!in.mouseQueue.empty()) last = PollMouse(in);
    EXPECT_EQ(last.buttons, 0);
}

}  // namespace
