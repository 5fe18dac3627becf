// The few Xlib calls the modifier source makes, declared here with the types
// of the Xlib manual (a Display is only ever passed through), and found with
// dlsym. Xlib's default handlers print and end the process on a protocol
// error and on a lost connection; ours note it, and the calls return.
#include "pc/x11/xlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <utility>

namespace {
using Display = void;
using XErrorHandler = int (*)(Display*, void* event);
using XIOErrorHandler = int (*)(Display*);
using XIOErrorExitHandler = void (*)(Display*, void* userData);

struct XCalls {
    Display* (*openDisplay)(const char*);
    unsigned long (*defaultRootWindow)(Display*);
    unsigned char (*keysymToKeycode)(Display*, unsigned long);
    int (*queryKeymap)(Display*, char[32]);
    int (*getInputFocus)(Display*, unsigned long*, int*);
    int (*queryTree)(Display*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                     unsigned int*);
    int (*queryPointer)(Display*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*,
                        int*, unsigned int*);
    int (*free)(void*);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler);
    void (*setIOErrorExitHandler)(Display*, XIOErrorExitHandler, void*);
};

bool connectionLost = false;  // Xlib's handlers are per process, as is this
bool requestFailed = false;

int NoteError(Display*, void*) {
    requestFailed = true;
    return 0;
}
int NoteIOError(Display*) {
    connectionLost = true;
    return 0;
}
void StayAlive(Display*, void*) {}

template <typename F>
bool Find(void* lib, const char* name, F& fn) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

bool FindAll(void* lib, XCalls& x) {
    return Find(lib, "XOpenDisplay", x.openDisplay) &&
           Find(lib, "XDefaultRootWindow", x.defaultRootWindow) &&
           Find(lib, "XKeysymToKeycode", x.keysymToKeycode) &&
           Find(lib, "XQueryKeymap", x.queryKeymap) &&
           Find(lib, "XGetInputFocus", x.getInputFocus) && Find(lib, "XQueryTree", x.queryTree) &&
           Find(lib, "XQueryPointer", x.queryPointer) && Find(lib, "XFree", x.free) &&
           Find(lib, "XSetErrorHandler", x.setErrorHandler) &&
           Find(lib, "XSetIOErrorHandler", x.setIOErrorHandler) &&
           // Only a library that can be kept from exiting on a lost
           // connection (libX11 1.7 and later) is used.
           Find(lib, "XSetIOErrorExitHandler", x.setIOErrorExitHandler);
}

// A write to a server that has gone raises SIGPIPE; while a call runs it is
// held back, and one it raised is taken out before it is let through again.
class PipeGuard {
public:
    PipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigpending(&pending_);
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~PipeGuard() {
        sigset_t now;
        sigpending(&now);
        if (sigismember(&now, SIGPIPE) && !sigismember(&pending_, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            sigtimedwait(&pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

private:
    sigset_t pending_, saved_;
};

// A server that refuses the connection has Xlib write its reason straight
// to descriptor 2, where the program's screen is, so 2 points at /dev/null
// while the connection is made. The calling thread first takes a descriptor
// table of its own: the redirection then touches no other thread's standard
// error (a report of the sanitizer's or of a fatal fault still reaches it),
// and a connection that never completes keeps only this thread's 2 quiet.
// Where the table cannot be made the thread's own, 2 is left as it is.
class QuietStderr {
public:
    QuietStderr() {
#ifdef __linux__
        if (unshare(CLONE_FILES) != 0) return;
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

class XlibServer final : public XServer {
public:
    XlibServer(const XCalls& x, Display* display) : x_(x), display_(display) {}

    XWindowId Root() override {
        const PipeGuard guard;
        return Alive() ? x_.defaultRootWindow(display_) : kXNone;
    }
    uint8_t KeycodeOf(unsigned long keysym) override {
        const PipeGuard guard;
        return Alive() ? x_.keysymToKeycode(display_, keysym) : 0;
    }
    bool Keymap(uint8_t keys[32]) override {
        const PipeGuard guard;
        if (!Alive()) return false;
        char raw[32] = {};
        x_.queryKeymap(display_, raw);
        if (!Alive()) return false;
        for (int i = 0; i < 32; ++i) keys[i] = static_cast<uint8_t>(raw[i]);
        return true;
    }
    bool Focus(XWindowId& window) override {
        const PipeGuard guard;
        if (!Alive()) return false;
        int revertTo = 0;
        window = kXNone;
        x_.getInputFocus(display_, &window, &revertTo);
        return Alive();
    }
    bool Parent(XWindowId window, XWindowId& parent) override {
        const PipeGuard guard;
        if (!Alive()) return false;
        requestFailed = false;
        unsigned long root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        const int ok = x_.queryTree(display_, window, &root, &up, &children, &count);
        if (children != nullptr) x_.free(children);
        parent = up;
        return ok != 0 && !requestFailed && Alive();
    }
    bool PointerTopLevel(XWindowId& window) override {
        const PipeGuard guard;
        if (!Alive()) return false;
        unsigned long root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        const int same = x_.queryPointer(display_, x_.defaultRootWindow(display_), &root, &child,
                                         &rootX, &rootY, &x, &y, &mask);
        window = same != 0 ? child : kXNone;
        return Alive();
    }
    bool Lost() const override { return connectionLost; }

private:
    bool Alive() const { return !connectionLost; }

    XCalls x_;
    Display* display_;  // left open, and left alone once the connection is lost
};

// The library with every call found, or nullptr.
void* LoadXCalls(const char* library, XCalls& x) {
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr && !FindAll(lib, x)) {
        dlclose(lib);
        return nullptr;
    }
    return lib;
}
}  // namespace

bool XLibraryUsable(const char* library) {
    XCalls x{};
    void* lib = LoadXCalls(library, x);
    if (lib != nullptr) dlclose(lib);
    return lib != nullptr;
}

std::unique_ptr<XServer> ConnectXServer(const char* library) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    XCalls x{};
    void* lib = LoadXCalls(library, x);
    if (lib == nullptr) return nullptr;
    Display* d = nullptr;
    {
        const PipeGuard guard;
        const QuietStderr quiet;
        d = x.openDisplay(display);
    }
    if (d == nullptr) {
        dlclose(lib);
        return nullptr;
    }
    connectionLost = false;
    x.setErrorHandler(NoteError);
    x.setIOErrorHandler(NoteIOError);
    x.setIOErrorExitHandler(d, StayAlive, nullptr);
    return std::make_unique<XlibServer>(x, d);
}

bool XWanted() {
    const char* off = std::getenv(kNoX11Variable);
    const char* display = std::getenv("DISPLAY");
    return (off == nullptr || *off == '\0') && display != nullptr && *display != '\0';
}

bool StartXModifiers(XModifiers& source, const char* library) {
    if (!XWanted()) return false;
    XWindowId window = kXNone;
    if (const char* id = std::getenv("WINDOWID"); id != nullptr && *id != '\0') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(id, &end, 0);
        if (*end == '\0' && value > kXPointerRoot) window = value;
    }
    std::unique_ptr<XServer> server = ConnectXServer(library);
    return server != nullptr && source.Start(std::move(server), window);
}
