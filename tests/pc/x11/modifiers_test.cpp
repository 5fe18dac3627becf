// Held modifiers from an X server, against a fake one: the modifier keys'
// bits, the focus in and out of the terminal's window, how often the server
// is asked, and a connection lost under the source. Then the real library:
// no server, and a server of the test's own that refuses or never answers.
#include "pc/x11/modifiers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "pc/x11/xlib.h"
#include "tests/support/run.h"

namespace {

// The fake's keyboard: the usual PC keycodes of the modifier keys.
constexpr uint8_t kShiftL = 50, kShiftR = 62, kCtrlL = 37, kCtrlR = 105, kAltL = 64, kAltR = 108,
                  kLetterA = 38;
// Its windows: the root; the terminal's frame, toplevel shell and the window
// WINDOWID names, with a child of its own; another client's window.
constexpr XWindowId kRoot = 0x100, kFrame = 0x200, kShell = 0x201, kTerminal = 0x202,
                    kTerminalChild = 0x203, kOther = 0x300, kOtherChild = 0x301;

// What the fake server answers from, and its count of requests. It belongs to the test, which can
// go on changing it after the server itself has been handed over to the source.
struct World {
    std::set<uint8_t> down;  // keycodes held
    XWindowId focus = kTerminal;
    XWindowId pointerTop = kXNone;
    bool lose = false;  // the next call finds the connection gone
    int keymapCalls = 0, focusCalls = 0;
};

// Answers each request from the World it refers to, so a change there shows at the next request.
// The window tree and the keycodes are fixed.
class FakeServer final : public XServer {
public:
    explicit FakeServer(World& w) : w_(w) {}
    XWindowId Root() override { return kRoot; }
    // Returns 0 for a keysym that no key has. Two keysyms share keycode 64 here, so a source that
    // looks up both gets the same key twice and must still report one Alt bit.
    uint8_t KeycodeOf(unsigned long keysym) override {
        static const std::map<unsigned long, uint8_t> codes = {
            {0xFFE1, kShiftL}, {0xFFE2, kShiftR}, {0xFFE3, kCtrlL}, {0xFFE4, kCtrlR},
            {0xFFE7, kAltL},   {0xFFE9, kAltL},   {0xFFEA, kAltR}};  // Meta_R: no key
        const auto it = codes.find(keysym);
        return it == codes.end() ? 0 : it->second;
    }
    // The call is counted before the connection is checked, so a request that fails on a lost
    // connection counts as well.
    bool Keymap(uint8_t keys[32]) override {
        ++w_.keymapCalls;
        if (Gone()) return false;
        for (int i = 0; i < 32; ++i) keys[i] = 0;
        // Keycode k is bit k % 8 of byte k / 8, as in the X keymap: left Shift, 50, sets bit 2
        // (0x04) of byte 6.
        for (uint8_t k : w_.down) keys[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
        return true;
    }
    bool Focus(XWindowId& window) override {
        ++w_.focusCalls;
        if (Gone()) return false;
        window = w_.focus;
        return true;
    }
    // The root's parent is kXNone, which ends a climb through the tree. A window not in the table
    // fails as a destroyed one would, while the connection stays up.
    bool Parent(XWindowId window, XWindowId& parent) override {
        static const std::map<XWindowId, XWindowId> parents = {{kRoot, kXNone},
                                                               {kFrame, kRoot},
                                                               {kShell, kFrame},
                                                               {kTerminal, kShell},
                                                               {kTerminalChild, kTerminal},
                                                               {kOther, kRoot},
                                                               {kOtherChild, kOther}};
        const auto it = parents.find(window);
        if (Gone() || it == parents.end()) return false;
        parent = it->second;
        return true;
    }
    bool PointerTopLevel(XWindowId& window) override {
        if (Gone()) return false;
        window = w_.pointerTop;
        return true;
    }
    bool Lost() const override { return lost_; }

private:
    // The loss is latched: once a request has seen lose set, this server stays lost even if the
    // test clears the flag.
    bool Gone() {
        if (w_.lose) lost_ = true;
        return lost_;
    }
    World& w_;
    bool lost_ = false;
};

// A source with its fake world and its own clock. world is declared before x and so destroyed
// after it; x owns the fake server, which holds a reference to world.
struct Source {
    World world;
    XModifiers x;
    uint64_t now = 1000;
    bool Start(XWindowId window = kTerminal) {
        return x.Start(std::make_unique<FakeServer>(world), window);
    }
    // Asks after the poll interval, so each call sees the world as it is.
    uint8_t Held(bool focusOut = false) {
        now += XModifiers::kPollMs;
        return x.Held(now, focusOut);
    }
};

// The expected values are the bits of the BIOS shift state: 0x01 right Shift, 0x02 left Shift,
// 0x04 Ctrl, 0x08 Alt. Ctrl, left Alt and right Shift together give 0x04 + 0x08 + 0x01 = 0x0D.
TEST(XModifiers, ModifierKeysGiveTheirShiftBits) {
    struct Case {
        const char* what;
        std::set<uint8_t> down;
        uint8_t bios;
    } cases[] = {
        {"nothing", {}, 0x00},
        {"left Shift", {kShiftL}, 0x02},
        {"right Shift", {kShiftR}, 0x01},
        {"both Shifts", {kShiftL, kShiftR}, 0x03},
        {"either Ctrl", {kCtrlR}, 0x04},
        {"left Alt", {kAltL}, 0x08},
        {"right Alt", {kAltR}, 0x08},
        {"Ctrl, Alt and Shift", {kCtrlL, kAltL, kShiftR}, 0x0D},
        {"another key is no modifier", {kLetterA}, 0x00},
        {"another key beside Alt", {kLetterA, kAltL}, 0x08},
    };
    // A new source for each case, so that no answer kept from the case before can pass for this
    // one.
    for (const Case& c : cases) {
        Source s;
        ASSERT_TRUE(s.Start()) << c.what;
        s.world.down = c.down;
        EXPECT_EQ(s.Held(), c.bios) << c.what;
    }
}

// The focus may be below the window named or above it, up to its frame, since window managers may
// focus either. The root does not count as such an ancestor, because every client's windows hang
// from it: there, and for kXPointerRoot, the toplevel window under the pointer decides.
TEST(XModifiers, HeldOnlyWhileTheFocusIsInTheTerminalsWindow) {
    struct Case {
        const char* what;
        XWindowId focus, pointerTop;
        bool held;
    } cases[] = {
        {"the window it named", kTerminal, kXNone, true},
        {"a child of it", kTerminalChild, kXNone, true},
        {"its toplevel shell", kShell, kXNone, true},
        {"its frame", kFrame, kXNone, true},
        {"another client", kOther, kXNone, false},
        {"inside another client", kOtherChild, kXNone, false},
        {"nowhere", kXNone, kFrame, false},
        {"a window gone", 0x999, kXNone, false},
        {"the pointer's window, over the terminal", kXPointerRoot, kFrame, true},
        {"the pointer's window, over another", kXPointerRoot, kOther, false},
        {"the pointer's window, over the root", kXPointerRoot, kXNone, false},
        {"the root, pointer over the terminal", kRoot, kFrame, true},
    };
    for (const Case& c : cases) {
        Source s;
        ASSERT_TRUE(s.Start()) << c.what;
        // Alt is down in every case, so a result of 0x00 can come only from where the focus is.
        s.world.down = {kAltL};
        s.world.focus = c.focus;
        s.world.pointerTop = c.pointerTop;
        EXPECT_EQ(s.Held(), c.held ? 0x08 : 0x00) << c.what;
    }
}

TEST(XModifiers, FocusMovingAwayAndBack) {
    Source s;
    ASSERT_TRUE(s.Start());
    s.world.down = {kShiftL};
    EXPECT_EQ(s.Held(), 0x02);
    s.world.focus = kOther;
    EXPECT_EQ(s.Held(), 0x00);
    s.world.focus = kTerminal;
    EXPECT_EQ(s.Held(), 0x02);
}

// With no window to look for, the focusOut argument alone decides. The world's focus is put on
// another client to show that it has no influence, and the count shows it was not requested.
TEST(XModifiers, WithoutItsWindowTheTerminalsFocusReportsDecide) {
    Source s;
    ASSERT_TRUE(s.Start(kXNone));
    s.world.down = {kAltL};
    s.world.focus = kOther;  // the server's focus is not asked
    EXPECT_EQ(s.Held(false), 0x08);
    EXPECT_EQ(s.Held(true), 0x00);
    EXPECT_EQ(s.world.focusCalls, 0);
}

// Three ways to be turned down: a window the server does not know, a keyboard without modifier
// keys, and no server at all. A source that did not start reports nothing held, so callers need no
// check of their own.
TEST(XModifiers, StartsOnlyWithModifierKeysAndAWindowOnThatServer) {
    Source unknownWindow;
    EXPECT_FALSE(unknownWindow.Start(0x999));
    EXPECT_FALSE(unknownWindow.x.Live());
    EXPECT_EQ(unknownWindow.Held(), 0x00);

    // Every request succeeds here except the keycode lookups, so only the lack of modifier keys
    // can make Start fail.
    class NoModifierKeys final : public XServer {
        XWindowId Root() override { return kRoot; }
        uint8_t KeycodeOf(unsigned long) override { return 0; }
        bool Keymap(uint8_t*) override { return true; }
        bool Focus(XWindowId&) override { return true; }
        bool Parent(XWindowId, XWindowId&) override { return true; }
        bool PointerTopLevel(XWindowId&) override { return true; }
        bool Lost() const override { return false; }
    };
    XModifiers x;
    EXPECT_FALSE(x.Start(std::make_unique<NoModifierKeys>(), kXNone));
    EXPECT_FALSE(x.Live());
    EXPECT_FALSE(x.Start(nullptr, kXNone));
}

// The times are passed straight to x, since the helper Held would step past the interval at each
// call. The key is released between the calls, so the old 0x08 one millisecond before the interval
// ends can only be the kept answer; at exactly kPollMs the server is asked again.
TEST(XModifiers, TheServerIsAskedAtMostOncePerInterval) {
    Source s;
    ASSERT_TRUE(s.Start());
    s.world.down = {kAltL};
    EXPECT_EQ(s.x.Held(1000, false), 0x08);
    s.world.down = {};
    // Within the interval the last answer stands, without a request.
    EXPECT_EQ(s.x.Held(1000 + XModifiers::kPollMs - 1, false), 0x08);
    EXPECT_EQ(s.world.keymapCalls, 1);
    EXPECT_EQ(s.x.Held(1000 + XModifiers::kPollMs, false), 0x00);
    EXPECT_EQ(s.world.keymapCalls, 2);
}

// With no modifier down the focus cannot change the answer, so the request for it is saved. Each
// of the five calls is a full interval after the last and does fetch the keymap.
TEST(XModifiers, NothingHeldAsksNothingButTheKeymap) {
    Source s;
    ASSERT_TRUE(s.Start());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Held(), 0x00);
    EXPECT_EQ(s.world.focusCalls, 0);
}

// In both passes the answer before the loss is 0x08, so the 0x00 after it shows that a kept answer
// is dropped and no modifier stays stuck down.
TEST(XModifiers, ALostConnectionTurnsTheSourceOffForGood) {
    for (const bool whileHeld : {false, true}) {
        Source s;
        ASSERT_TRUE(s.Start());
        s.world.down = {kAltL};
        EXPECT_EQ(s.Held(), 0x08);
        if (!whileHeld) s.world.down = {};
        s.world.lose = true;
        EXPECT_EQ(s.Held(), 0x00) << whileHeld;
        EXPECT_FALSE(s.x.Live()) << whileHeld;
        // An unchanged count after another interval shows that the dead server is not asked again,
        // not merely that it gave no keys.
        const int calls = s.world.keymapCalls;
        s.world.lose = false;
        EXPECT_EQ(s.Held(), 0x00) << whileHeld;
        EXPECT_EQ(s.world.keymapCalls, calls) << whileHeld;
    }
}

// The real library, without a server to talk to.
class ScopedEnv {
public:
    // Sets the variable, or removes it for a null value, until the end of the scope. The old value
    // is copied because setenv may invalidate the pointer from getenv; had_ tells a variable that
    // was empty from one that was not set.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; string literals do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The first two checks need no X library and run on every machine. libm loads but has none of the
// X calls, so its refusal has to come from looking the calls up and not from loading.
TEST(XLib, TheLibraryHasEveryCall) {
    EXPECT_FALSE(XLibraryUsable("libquorel-absent.so.6"));
    EXPECT_FALSE(XLibraryUsable("libm.so.6"));  // a library, but not Xlib
    void* lib = dlopen(kXLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) GTEST_SKIP() << kXLibraryName << " is not installed";
    dlclose(lib);
    EXPECT_TRUE(XLibraryUsable(kXLibraryName)) << "a call is missing (libX11 1.7 has them all)";
}

// Display 4999 lies above the numbers FakeDisplay takes, which end at 4699, so a test running
// beside this one cannot be listening there.
TEST(XLib, NoConnectionWithoutADisplay) {
    struct Case {
        const char* what;
        const char* display;
        const char* library;
    } cases[] = {
        {"no DISPLAY", nullptr, kXLibraryName},
        {"empty DISPLAY", "", kXLibraryName},
        {"a display no server listens on", ":4999", kXLibraryName},
        {"no such library", ":4999", "libquorel-absent.so.6"},
    };
    for (const Case& c : cases) {
        // The variable that turns X11 off is removed, so that the result comes from the display or
        // the library and not from the environment the tests were started in.
        const ScopedEnv display("DISPLAY", c.display), on(kNoX11Variable, nullptr);
        XModifiers x;
        EXPECT_FALSE(StartXModifiers(x, c.library)) << c.what;
        EXPECT_FALSE(x.Live()) << c.what;
        EXPECT_EQ(x.Held(1000, false), 0x00) << c.what;
    }
}

// A display of the test's own: the abstract socket that the X library tries
// first for ":N", on the first free N from a base of the process's own.
class FakeDisplay {
public:
    // The search starts between 4100 and 4599 by process number, so tests run side by side seldom
    // meet, and goes on to 4699: process 1234 starts at 4334. A number already taken fails in bind
    // and the next is tried.
    FakeDisplay() {
        for (int n = 4100 + getpid() % 500; n < 4700 && listener_ < 0; ++n) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            // The first byte of sun_path stays zero, which on Linux marks an abstract name: no
            // file is made, and the name is gone once the socket is closed.
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            // An abstract name is as long as the length says, and zeros after it would be part of
            // it, so the size of the whole structure would bind another name.
            // "/tmp/.X11-unix/X4334" has 20 characters, giving 2 + 1 + 20 = 23.
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                listen(fd, 1) == 0) {
                listener_ = fd;
                name_ = ":" + std::to_string(n);
            } else {
                close(fd);
            }
        }
    }
    ~FakeDisplay() {
        if (listener_ >= 0) close(listener_);
    }
    // A copy would close the same descriptor a second time.
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    const char* Name() const { return listener_ >= 0 ? name_.c_str() : nullptr; }
    // The client's connection, or -1 when none came within a few seconds.
    int Accept() const {
        // The wait is bounded, so a client that fails before it connects makes the test fail and
        // does not hang it.
        pollfd ready{listener_, POLLIN, 0};
        return poll(&ready, 1, 5000) == 1 ? accept(listener_, nullptr, nullptr) : -1;
    }

private:
    int listener_ = -1;
    std::string name_;
};

// A stream socket may hand over fewer bytes than asked for, so it reads on until count is reached.
// An error or the end of the stream before that gives false; a count of 0 succeeds without
// reading.
bool ReadAll(int fd, void* bytes, size_t count) {
    auto* next = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t n = read(fd, next, count);
        if (n <= 0) return false;
        next += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Reads the client's setup request and answers it with a refusal.
void Refuse(int peer, const std::string& reason) {
    unsigned char request[12];
    ASSERT_TRUE(ReadAll(peer, request, sizeof request));
    // The client names its byte order first, 'l' for low byte first. The lengths below are put
    // together in that order, and the reply is written in it.
    ASSERT_EQ(request[0], 'l') << "a little-endian client";
    // Lengths in the X protocol are rounded up to a multiple of four: 18 becomes 20, and 0 stays
    // 0.
    const auto padded = [](unsigned n) { return (n + 3) / 4 * 4; };
    // The authorization name and data follow the 12 fixed bytes, their lengths at bytes 6 and 8.
    // Both are read and dropped, so that nothing of the request is left unread when the connection
    // is closed.
    std::string rest(padded(request[6] | request[7] << 8) + padded(request[8] | request[9] << 8),
                     0);
    ASSERT_TRUE(ReadAll(peer, rest.data(), rest.size()));
    const unsigned words = padded(static_cast<unsigned>(reason.size())) / 4;
    // A leading 0 means refused; then come the reason's length, protocol version 11.0 and the
    // number of four-byte words that follow. For the 20 characters of "quorel test: refused" that
    // is 5 words, 28 bytes in all. The reason's length has one byte, so it cannot pass 255.
    std::string reply = {0, static_cast<char>(reason.size()), 11, 0, 0,
                         0, static_cast<char>(words),         0};
    reply += reason;
    reply.resize(8 + words * 4, 0);
    ASSERT_EQ(write(peer, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
}

// Device and inode together identify a file, so two different descriptors opened on or duplicated
// from one file compare equal.
bool SameFile(int a, int b) {
    struct stat x {
    }, y{};
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The library writes a refusing server's reason to descriptor 2, where the
// program's screen is: it never gets there. Nor does the connection point
// the program's standard error anywhere else, while a server keeps the
// connection waiting for its answer or after: a sanitizer's report, a fatal
// fault's, still reach it.
TEST(XLib, ConnectingLeavesTheProgramsStandardErrorAlone) {
    void* lib = dlopen(kXLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) GTEST_SKIP() << kXLibraryName << " is not installed";
    dlclose(lib);
    const std::string reason = "quorel test: refused";
    for (const bool refuses : {false, true}) {
        const char* what = refuses ? "a server that refuses" : "a server that never answers";
        const FakeDisplay server;
        ASSERT_NE(server.Name(), nullptr) << "no free display number";
        // With no authority file to be found, the client does not depend on the cookies of whoever
        // runs the tests.
        const ScopedEnv display("DISPLAY", server.Name()), on(kNoX11Variable, nullptr),
            cookie("XAUTHORITY", "/nonexistent");
        const std::string errors = TempDir("xlib-stderr") + "/stderr";
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        // From here until saved is put back, the process's standard error is the file. Results are
        // kept in variables and checked afterwards, since a failed ASSERT in between would return
        // with the descriptor still redirected and the thread not joined.
        const int saved = dup(STDERR_FILENO);
        dup2(file, STDERR_FILENO);
        std::atomic<bool> connected{false};
        // Connecting blocks until the server answers, and this thread plays the server, so the
        // client needs a thread of its own.
        std::thread client([&] { connected = ConnectXServer(kXLibraryName) != nullptr; });
        const int peer = server.Accept();
        bool keptWhileWaiting = true;
        if (peer >= 0 && refuses) Refuse(peer, reason);
        // The client has connected and has had no answer, so this looks at descriptor 2 in the
        // middle of the attempt.
        if (peer >= 0 && !refuses) keptWhileWaiting = SameFile(STDERR_FILENO, file);
        // Closing comes before the join: a client still waiting for an answer then sees the end of
        // the stream and gives up, where otherwise the join could wait on it.
        if (peer >= 0) close(peer);
        client.join();
        const bool keptAfter = SameFile(STDERR_FILENO, file);
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(file);
        EXPECT_GE(peer, 0) << what << ": the library never connected";
        EXPECT_FALSE(connected) << what;
        EXPECT_TRUE(keptWhileWaiting) << what << ": standard error moved while the server waited";
        EXPECT_TRUE(keptAfter) << what << ": standard error moved";
        EXPECT_EQ(ReadFileBytes(errors).find(reason), std::string::npos)
            << what << ": the reason reached standard error";
    }
}

}  // namespace
