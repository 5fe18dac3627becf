// What the program's polls of the mouse see of the terminal's reports: in the
// viewer's wait (key check, shift flags, mouse poll, over and over) every
// click and wheel notch counts; after a wait that polls no mouse (a popup's
// or a question's key read, a search's key checks) only the state at its end
// does; with the pointer hidden (the blank) the wheel is mouse input, not keys.
#include "pc/terminal/mousefeed.h"

#include <gtest/gtest.h>

#include "decoder_util.h"

namespace {

constexpr const char* kClick = "\x1b[<0;76;25M\x1b[<0;76;25m";
constexpr const char* kPress = "\x1b[<0;76;25M";
constexpr const char* kWheelDown = "\x1b[<65;40;10M";

struct Feed {
    TermInput in;
    MouseWatch watch;
    uint64_t now = 1000;

    void Bytes(const std::string& bytes) { FeedInput(in, bytes.data(), bytes.size(), now++); }
    uint16_t Poll(bool pointerShown = true) {
        MousePollStarts(in, watch);
        MouseSample seen{};
        return MousePolled(in, pointerShown, seen);
    }
    // A key check, and the keys it found read at once.
    Keys Check(bool pointerShown = true) {
        KeyChecked(in, watch, pointerShown);
        Keys keys(in.keys.begin(), in.keys.end());
        in.keys.clear();
        if (!keys.empty()) KeyRead(in, watch, false);
        return keys;
    }
    // One pass of the viewer's wait loop: key check, then a mouse poll.
    uint16_t Pass() {
        Check();
        return Poll();
    }
};

TEST(TermMouseFeed, WaitsWithoutMousePollsLeaveTheStateAtTheirEnd) {
    enum Wait { kWaitLoop, kKeyReadAtOnce, kKeyReadWaited, kKeyCheckLoop };
    struct Case {
        const char* what;
        Wait wait;
        const char* during;
        uint16_t firstPoll;
    } cases[] = {
        {"a click in the viewer's wait is seen", kWaitLoop, kClick, 1},
        {"a key read that found its key at once is no wait", kKeyReadAtOnce, kClick, 1},
        {"a click during a popup's key read is lost", kKeyReadWaited, kClick, 0},
        {"a click during a search's key checks is lost", kKeyCheckLoop, kClick, 0},
        {"a button still held after the popup counts", kKeyReadWaited, kPress, 1},
    };
    for (const Case& c : cases) {
        Feed f;
        f.Pass();  // the viewer waited before: the mouse is watched
        f.Bytes(c.during);
        switch (c.wait) {
            case kWaitLoop:
                f.Check();
                break;
            case kKeyReadAtOnce:
                KeyRead(f.in, f.watch, false);
                break;
            case kKeyReadWaited:
                KeyRead(f.in, f.watch, true);
                break;
            case kKeyCheckLoop:
                for (int i = 0; i < 3; ++i) f.Check(false);
                break;
        }
        EXPECT_EQ(f.Poll(), c.firstPoll) << c.what;
    }
}

TEST(TermMouseFeed, ClickThatEndsTheBlankIsSeenAgainByTheNextPoll) {
    // The blank ends by the press; the wait loop's next poll must still see
    // the button down to take the click, though the release came with it.
    Feed f;
    f.Pass();
    f.Bytes(kClick);
    EXPECT_EQ(f.Poll(false), 1);  // the blank's poll
    EXPECT_EQ(f.Pass(), 1);       // the wait loop's: the click
    EXPECT_EQ(f.Poll(), 0);       // the release, as the release wait sees it
}

TEST(TermMouseFeed, WheelActsOnlyInTheViewersWait) {
    const Keys threeDown(3, 0x5000);
    {
        Feed f;
        f.Pass();
        f.Bytes(kWheelDown);
        EXPECT_EQ(f.Check(), threeDown) << "the viewer's wait: three lines a notch";
        f.Bytes("\x1b[<64;40;10M\x1b[<64;40;10M");
        EXPECT_EQ(f.Check(), (Keys{0x4800, 0x4800, 0x4800, 0x4800, 0x4800, 0x4800}));
        EXPECT_EQ(f.Poll(), 0) << "and no mouse state";
    }
    {
        Feed f;
        f.Pass();
        f.Bytes(kWheelDown);
        EXPECT_EQ(f.Check(false), Keys{}) << "the blank: no key";
        const uint16_t bx = f.Poll(false);
        EXPECT_EQ(bx & 0xFF, 0) << "no button";
        EXPECT_EQ(bx >> 8, 0x01) << "the wheel count ends the blank";
        EXPECT_EQ(f.Poll(false), 0) << "counted once";
        f.Bytes("\x1b[<64;40;10M");
        EXPECT_EQ(f.Poll(false) >> 8, 0xFF) << "a notch up counts -1";
        EXPECT_EQ(f.Pass(), 0) << "nothing left for the viewer";
        EXPECT_EQ(f.Check(), Keys{});
    }
    {
        Feed f;
        f.Pass();
        f.Bytes(kWheelDown);
        KeyRead(f.in, f.watch, true);  // a popup or the overwrite question
        EXPECT_EQ(f.Check(), Keys{}) << "the notch did nothing there";
        EXPECT_EQ(f.Poll(), 0);
        f.Bytes(kWheelDown);
        EXPECT_EQ(f.Check(), threeDown) << "the next notch in the viewer's wait acts";
    }
}

TEST(TermMouseFeed, PressModifiersAreThoseOfTheClickAboutToBeSeen) {
    Feed f;
    f.Pass();
    EXPECT_EQ(PressModifiers(f.in), 0);
    f.Bytes("\x1b[<8;12;25M\x1b[<8;12;25m");  // Alt+click, press and release in one read
    EXPECT_EQ(PressModifiers(f.in), 0x08) << "queued";
    f.Poll();
    EXPECT_EQ(PressModifiers(f.in), 0x08) << "seen once, seen again next";
    f.Poll();
    EXPECT_EQ(PressModifiers(f.in), 0) << "the release comes next";
    f.Poll();
    EXPECT_EQ(PressModifiers(f.in), 0);
}

}  // namespace
