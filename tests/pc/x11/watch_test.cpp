// The X server asked on a thread of its own, against a fake server that can
// be made to stop answering: the program's calls never wait for it, a late
// answer counts as nothing held, and the answers come back with the server.
#include "pc/x11/watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr uint8_t kAltKeycode = 64;
constexpr XWindowId kRoot = 0x100;
constexpr auto kPatience = std::chrono::seconds(5);  // for the thread, on a loaded machine

// Holds whoever passes it while it is shut.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool shut = false;
    int waiting = 0;

    void Pass() {
        std::unique_lock<std::mutex> hold(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(hold, [this] { return !shut; });
        --waiting;
    }
    void Set(bool isShut) {
        const std::lock_guard<std::mutex> hold(lock);
        shut = isShut;
        changed.notify_all();
    }
    // Waits until someone is held here.
    template <typename Duration>
    bool HoldsWithin(Duration patience) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, patience, [this] { return waiting > 0; });
    }
};

// The fake's state, shared with the watch's thread, which may outlive the test.
struct World {
    Gate keymapGate;      // the server's answers to the keymap request
    bool altDown = true;  // guarded by keymapGate.lock
    bool lose = false;    // the connection is lost at the next request
};

class FakeServer final : public XServer {
public:
    explicit FakeServer(std::shared_ptr<World> w) : w_(*w), world_(std::move(w)) {}
    XWindowId Root() override { return kRoot; }
    uint8_t KeycodeOf(unsigned long keysym) override { return keysym == 0xFFE9 ? kAltKeycode : 0; }
    bool Keymap(uint8_t keys[32]) override {
        w_.keymapGate.Pass();
        const std::lock_guard<std::mutex> hold(w_.keymapGate.lock);
        if (w_.lose) lost_ = true;
        for (int i = 0; i < 32; ++i) keys[i] = 0;
        if (w_.altDown) keys[kAltKeycode / 8] = static_cast<uint8_t>(1u << (kAltKeycode % 8));
        return !lost_;
    }
    bool Focus(XWindowId& window) override {
        window = kXNone;
        return true;
    }
    bool Parent(XWindowId, XWindowId&) override { return false; }
    bool PointerTopLevel(XWindowId& window) override {
        window = kXNone;
        return true;
    }
    bool Lost() const override { return lost_; }

private:
    World& w_;
    std::shared_ptr<World> world_;
    bool lost_ = false;
};

XModifierWatch::Starter FakeStarter(const std::shared_ptr<World>& w,
                                    const std::shared_ptr<Gate>& startGate = nullptr) {
    return [w, startGate](XModifiers& source) {
        if (startGate != nullptr) startGate->Pass();
        return source.Start(std::make_unique<FakeServer>(w), kXNone);
    };
}

// Asks as the program's polls do, each a poll interval later, until the
// answer is `want` or the patience runs out; the last answer.
uint8_t AskUntil(XModifierWatch& watch, uint64_t& now, uint8_t want) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    uint8_t held = watch.Held(now, false);
    while (held != want && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now += XModifiers::kPollMs;
        held = watch.Held(now, false);
    }
    return held;
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Whether `test` comes true within the patience.
template <typename Test>
bool Within(Test test) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!test() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return test();
}

// A watch on a fake server, with Alt held as far as the program's polls
// have seen it.
class AltHeld : public ::testing::Test {
protected:
    void SetUp() override {
        watch.Start(FakeStarter(world));
        ASSERT_TRUE(Within([this] { return watch.Live(); }));
        ASSERT_EQ(AskUntil(watch, now, 0x08), 0x08);
    }
    // Changes the fake's state, which its thread may be reading.
    void Set(bool World::*field, bool value) {
        const std::lock_guard<std::mutex> hold(world->keymapGate.lock);
        (*world).*field = value;
    }

    const std::shared_ptr<World> world = std::make_shared<World>();
    XModifierWatch watch;
    uint64_t now = 1000;
};

TEST_F(AltHeld, AServerThatStopsAnsweringHoldsNothingBack) {
    // The changed answer woke the wait, once.
    EXPECT_TRUE(Readable(watch.ChangedFd()));
    watch.TakeChange();
    EXPECT_FALSE(Readable(watch.ChangedFd()));

    Gate& server = world->keymapGate;
    server.Set(true);
    ASSERT_TRUE(Within([&] {
        now += XModifiers::kPollMs;
        watch.Held(now, false);
        return server.HoldsWithin(std::chrono::milliseconds(1));
    })) << "the thread asks the server";
    // The program's calls go on while the request waits, and once the last
    // answer is old, nothing is held.
    EXPECT_EQ(watch.Held(now + XModifierWatch::kLateMs, false), 0);
    EXPECT_TRUE(watch.Live());

    Set(&World::altDown, false);
    server.Set(false);
    now += XModifierWatch::kLateMs;
    EXPECT_EQ(AskUntil(watch, now, 0), 0) << "Alt released while the server stood still";
    Set(&World::altDown, true);
    EXPECT_EQ(AskUntil(watch, now, 0x08), 0x08) << "the server answers again";
}

TEST_F(AltHeld, AnOldAnswerCountsAsNothingHeld) {
    // No poll for a while (a popup waited for its key): the next asks anew.
    now += XModifierWatch::kLateMs;
    EXPECT_EQ(watch.Held(now, false), 0);
    EXPECT_EQ(AskUntil(watch, now, 0x08), 0x08);
}

TEST_F(AltHeld, ALostConnectionTurnsTheSourceOff) {
    Set(&World::lose, true);
    EXPECT_EQ(AskUntil(watch, now, 0), 0);
    EXPECT_TRUE(Within([this] { return !watch.Live(); }));
}

TEST(XModifierWatch, AConnectionThatHangsOrFailsLeavesTheSourceOff) {
    const auto startGate = std::make_shared<Gate>();
    startGate->Set(true);
    XModifierWatch hanging;
    hanging.Start(FakeStarter(std::make_shared<World>(), startGate));
    ASSERT_TRUE(startGate->HoldsWithin(kPatience));
    EXPECT_FALSE(hanging.Live());
    EXPECT_EQ(hanging.Held(1000, false), 0);
    startGate->Set(false);
    EXPECT_TRUE(Within([&] { return hanging.Live(); })) << "the server answered at last";

    XModifierWatch refused;
    refused.Start([](XModifiers&) { return false; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(refused.Live());
    EXPECT_EQ(refused.Held(1000, false), 0);
}

}  // namespace
