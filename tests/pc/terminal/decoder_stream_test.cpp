// The decoder's stream: the Esc delay, sequences split over reads, keys
// arriving in the middle of a sequence's time, and bounded state whatever
// bytes come.
#include <gtest/gtest.h>

#include <random>

#include "decoder_util.h"

namespace {

TEST(TermDecoderStream, LoneEscOnlyAfterTheDelay) {
    TermInput in;
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), UINT64_MAX);
    FeedInput(in, "\x1b", 1, 1000);
    EXPECT_TRUE(in.keys.empty());
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1000u + kTestEscDelay);
    ExpireInput(in, 1000 + kTestEscDelay - 1, kTestEscDelay);
    EXPECT_TRUE(in.keys.empty());
    ExpireInput(in, 1000 + kTestEscDelay, kTestEscDelay);
    EXPECT_EQ(Keys(in.keys.begin(), in.keys.end()), Keys{0x011B});
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), UINT64_MAX);
}

TEST(TermDecoderStream, DelayCountsFromTheSequencesFirstByte) {
    TermInput in;
    FeedInput(in, "\x1b[1", 3, 1000);
    FeedInput(in, ";5", 2, 1010);  // more of the same sequence does not restart the time
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1000u + kTestEscDelay);
    FeedInput(in, "Ax\x1b", 3, 1020);  // a new sequence begins its own time
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1020u + kTestEscDelay);
    EXPECT_EQ(Keys(in.keys.begin(), in.keys.end()), (Keys{0x8D00, 0x2D78}));
}

TEST(TermDecoderStream, SequenceCutByTheDelayIsDropped) {
    // A sequence that lost its end gives no keys of its parts.
    EXPECT_EQ(KeysOf("\x1b[1;5"), Keys{});
    EXPECT_EQ(KeysOf("\x1b[<0;10"), Keys{});
    TermInput in;
    KeysOf(in, "\x1b[1;5");
    EXPECT_EQ(KeysOf(in, "A"), Keys{0x1E41});
}

// An answer's Esc that comes far ahead of its rest, while an answer is owed:
// no Esc key, the answer counted. A typed Esc waits until the next bytes or
// the answer's due time, and is the Esc key then.
TEST(TermDecoderStream, EscWaitsForTheRestOfAnAnswerOwed) {
    const Keys kEscThenText = {0x011B, 0x1A5B, 0x0B30, 0x316E};  // Esc [ 0 n
    struct Case {
        const char* what;
        std::string first, rest;  // the rest comes 200 ms after the first
        uint64_t due;             // the answer owed until then; 0 none
        Keys keys;
        uint32_t answers;
    } const cases[] = {
        {"status answer split after its Esc", "\x1b", "[0n", 1500, {}, 1},
        {"split after its introducer", "\x1b[", "0n", 1500, {}, 1},
        {"device attributes split inside their number", "\x1b[?62;2", "2c", 1500, {}, 1},
        // Without the wait: Esc, and the rest typed as text.
        {"no answer owed: the Esc delay alone", "\x1b", "[0n", 0, kEscThenText, 0},
        {"the answer's due time passed first", "\x1b", "[0n", 1100, kEscThenText, 0},
        {"a typed Esc, then the answer", "\x1b", "\x1b[0n", 1500, {0x011B}, 1},
        {"a typed Esc, then a key", "\x1b", "\x1b[B", 1500, {0x011B, 0x5000}, 0},
    };
    for (const Case& c : cases) {
        TermInput in;
        in.answerDue = c.due;
        FeedInput(in, c.first.data(), c.first.size(), 1000);
        const uint64_t deadline = InputDeadline(in, kTestEscDelay);
        EXPECT_EQ(deadline, std::max<uint64_t>(1000 + kTestEscDelay, c.due)) << c.what;
        for (uint64_t t = 1000; t < 1200; t += 5) ExpireInput(in, t, kTestEscDelay);
        FeedInput(in, c.rest.data(), c.rest.size(), 1200);
        ExpireInput(in, 2000, kTestEscDelay);
        EXPECT_EQ(Keys(in.keys.begin(), in.keys.end()), c.keys) << c.what;
        EXPECT_EQ(in.statusAnswers + (in.attributesAnswered ? 1u : 0u), c.answers) << c.what;
    }
}

TEST(TermDecoderStream, PasteEndSplitByAPauseStillEndsThePaste) {
    // A pause far beyond the Esc delay, within the paste's own bound.
    const uint64_t pause = 1000 + kPasteIdleMs - 1;
    TermInput in;
    FeedInput(in, "\x1b[200~ab\x1b[2", 11, 1000);
    ExpireInput(in, pause, kTestEscDelay);
    EXPECT_EQ(KeysOf(in, "01~\x1b[A", pause), (Keys{0x1E61, 0x3062, 0x4800}));
}

TEST(TermDecoderStream, PasteWithoutItsEndGivesTheKeyboardBack) {
    TermInput in;
    FeedInput(in, "\x1b[200~ab", 8, 1000);
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1000 + kPasteIdleMs);
    FeedInput(in, "c\x1b[20", 5, 1500);  // more of the paste: its time starts again
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), 1500 + kPasteIdleMs);
    ExpireInput(in, 1500 + kPasteIdleMs - 1, kTestEscDelay);
    EXPECT_TRUE(in.pasting);
    ExpireInput(in, 1500 + kPasteIdleMs, kTestEscDelay);
    EXPECT_FALSE(in.pasting);
    // The text pasted stays text; the broken end marker is no key; Esc quits again.
    EXPECT_EQ(KeysOf(in, "\x1b", 3000), (Keys{0x1E61, 0x3062, 0x2E63, 0x011B}));
    EXPECT_EQ(InputDeadline(in, kTestEscDelay), UINT64_MAX);
}

TEST(TermDecoderStream, AnswersInAPasteAreNoTextAndDoNotKeepItGoing) {
    // The answers to the requests sent after each frame, every 100 ms.
    const std::string answers[] = {"\x1b[0n",         "\x1b[?62;22c", "\x1b[?2026;2$y",
                                   "\x1b[>41;379;0c", "\x1b[?0u",     "\x1b[3n"};
    TermInput in;
    FeedInput(in, "\x1b[200~ab", 8, 1000);
    uint64_t now = 1000;
    for (int round = 0; round < 30; ++round) {
        now += 100;
        const std::string& answer = answers[round % std::size(answers)];
        ExpireInput(in, now, kTestEscDelay);
        FeedInput(in, answer.data(), answer.size(), now);
    }
    ExpireInput(in, now, kTestEscDelay);
    EXPECT_FALSE(in.pasting) << "the answers kept the paste going";
    EXPECT_EQ(in.statusAnswers, 10u);
    EXPECT_TRUE(in.kittySupported);
    EXPECT_EQ(KeysOf(in, "\x1b", now), (Keys{0x1E61, 0x3062, 0x011B}));
    // An answer between pasted text, also split over reads.
    const std::string session = "\x1b[200~a\x1b[0nb\x1b[?64;1c\x1b[201~\x1b[A";
    for (size_t cut = 1; cut < session.size(); ++cut) {
        TermInput split;
        FeedInput(split, session.data(), cut, 1000);
        EXPECT_EQ(KeysOf(split, session.substr(cut), 1001), (Keys{0x1E61, 0x3062, 0x4800}))
            << "cut at " << cut;
        EXPECT_EQ(split.statusAnswers, 1u) << "cut at " << cut;
        EXPECT_TRUE(split.attributesAnswered) << "cut at " << cut;
    }
}

TEST(TermDecoderStream, SplitReadsGiveTheSameKeys) {
    const std::string session =
        "ab\x1b[A\x1bOP\x1b[21;3~\xd0\x9f\x1bx\x1b[<0;3;4M\x1b[<0;3;4m\x1b[200~q\x1b[201~"
        "\x1b[115;5u\x1b[57441;2u\x1b[57441;1:3u\x1b[[A\r";
    const Keys whole = KeysOf(session);
    EXPECT_EQ(whole, (Keys{0x1E61, 0x3062, 0x4800, 0x3B00, 0x7100, 0x008F, 0x2D00, 0x1071, 0x1F13,
                           0x3B00, 0x1C0D}));
    EXPECT_EQ(KeysByteByByte(session), whole);
    for (size_t cut = 1; cut < session.size(); ++cut) {
        TermInput in;
        FeedInput(in, session.data(), cut, 1000);
        FeedInput(in, session.data() + cut, session.size() - cut, 1001);
        EXPECT_EQ(KeysOf(in, "", 1002), whole) << "cut at " << cut;
    }
}

TEST(TermDecoderStream, GarbageStaysBounded) {
    std::mt19937 random(866);
    TermInput in;
    uint64_t now = 1000;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(1 + random() % 300, '\0');
        for (char& c : bytes) {
            // Mostly the bytes sequences are made of, so that long ones form.
            const unsigned pick = random() % 8;
            c = pick == 0  ? '\x1b'
                : pick < 3 ? "[;:<?0123456789~uM_"[random() % 19]
                           : static_cast<char>(random());
        }
        FeedInput(in, bytes.data(), bytes.size(), now);
        ASSERT_LE(in.pending.size(), 128u);
        ASSERT_LE(in.unwrapped.size(), 128u);
        ASSERT_LE(in.keys.size(), kMaxInputKeys);
        ASSERT_LE(in.mouseQueue.size(), kMaxMouseSamples);
        if (round % 7 == 0) ExpireInput(in, now + 100, kTestEscDelay);
        if (round % 5 == 0) in.keys.clear();
        now += 10;
    }
    // An overlong sequence is dropped whole, up to its final byte.
    TermInput longOne;
    const std::string overlong = "\x1b[" + std::string(1000, '1') + "~x";
    EXPECT_EQ(KeysOf(longOne, overlong), Keys{0x2D78});
}

TEST(TermDecoderStream, KeyQueueIsBounded) {
    TermInput in;
    const std::string many(kMaxInputKeys + 100, 'a');
    FeedInput(in, many.data(), many.size(), 1000);
    EXPECT_EQ(in.keys.size(), kMaxInputKeys);
}

}  // namespace
