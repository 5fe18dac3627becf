// The PC services on the user's terminal. The terminal is taken at the first
// drawing and given back at the end; video memory reaches it as frames, sent
// whenever the program looks for input; the input bytes are decoded into
// BIOS keys, shift flags and mouse samples.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/host.h"
#include "pc/keystreak.h"
#include "pc/linuxconsole/console.h"
#include "pc/mousepointer.h"
#include "pc/posix/clock.h"
#include "pc/posix/signals.h"
#include "pc/posix/tty.h"
#include "pc/terminal/decoder.h"
#include "pc/terminal/inputlog.h"
#include "pc/terminal/mousefeed.h"
#include "pc/terminal/pacing.h"
#include "pc/terminal/renderer.h"
#include "pc/x11/watch.h"
#include "pc/x11/xlib.h"

namespace {
constexpr uint32_t kIdleCapMs = 50;       // longest sleep of a poll while idle
constexpr uint32_t kShiftPollCapMs = 20;  // where the shift keys are polled (console, X)
// While a button is held the program times its release by the tick count
// (three ticks, then the click repeats), so the polls look more often.
constexpr uint32_t kButtonHeldCapMs = 5;
constexpr uint32_t kDefaultEscDelayMs = 25;
// The answers to the queries at the start are awaited this long (an Esc that
// may begin one waits for its rest).
constexpr uint64_t kStartAnswersMs = 500;

// The modes the terminal is put in while the program has it, each set at the
// start and reset at the end. The DEC private modes (CSI ? n h sets mode n,
// CSI ? n l resets it) are those of xterm's "Control Sequences"
// (invisible-island.net/xterm/ctlseqs/ctlseqs.html).
// 1049: the alternate screen, cleared, with the cursor saved; the shell's
// screen and cursor come back when it is reset.
constexpr char kAltScreenOn[] = "\x1b[?1049h", kAltScreenOff[] = "\x1b[?1049l";
// 25 (DECTCEM): the text cursor hidden; the cursor bar is the program's.
constexpr char kCursorHidden[] = "\x1b[?25l", kCursorShown[] = "\x1b[?25h";
// 7 (DECAWM): no wrap at the right margin, so that writing the last cell of
// the bottom row cannot scroll the screen.
constexpr char kWrapOff[] = "\x1b[?7l", kWrapOn[] = "\x1b[?7h";
// Mouse reports: 1000 presses and releases, 1002 motion with a button down,
// 1003 any motion, 1006 in the SGR form (CSI < b ; x ; y M or m), which has
// no limit of 223 columns; reset in the reverse order.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// 2004: bracketed paste, pasted text between CSI 200 ~ and CSI 201 ~, so that
// it never reads as keys; 1004: focus reports, CSI I on focus in, CSI O out.
constexpr char kPasteAndFocusOn[] = "\x1b[?2004h\x1b[?1004h";
constexpr char kPasteAndFocusOff[] = "\x1b[?1004l\x1b[?2004l";
// The kitty keyboard protocol (sw.kovidgoyal.net/kitty/keyboard-protocol/):
// CSI ? u asks for the current flags, CSI > 15 u pushes flags 15 onto the
// terminal's stack of flags (see Look), CSI < u pops them again.
constexpr char kKittyQuery[] = "\x1b[?u", kKittyPush[] = "\x1b[>15u", kKittyPop[] = "\x1b[<u";
// DA1, the primary device attributes (CSI c, ECMA-48 and ctlseqs): answered
// by every terminal, so when it comes before a kitty answer there is none.
constexpr char kDeviceAttributes[] = "\x1b[c";
// DA2, the secondary device attributes (CSI > c, ctlseqs): answered with the
// terminal's type, which tells GNU screen (see Look). Asked only where the
// terminal may be screen: inside it (STY), or with its TERM (over ssh).
constexpr char kSecondaryAttributes[] = "\x1b[>c";
// 9001: Windows Terminal's win32-input-mode, each key as its console input
// record (CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _), from the microsoft/terminal
// repository's design note on keyboard input through ConPTY.
constexpr char kWin32InputOn[] = "\x1b[?9001h", kWin32InputOff[] = "\x1b[?9001l";
// SGR 0 (ECMA-48): the default colours and attributes.
constexpr char kAttributesOff[] = "\x1b[0m";
// Where there is no alternate screen the last frame would stay: blanks in
// attribute 0x07 (SGR 37 light grey on SGR 40 black) over the whole screen
// (ED 2), the cursor at the top left (CUP).
constexpr char kBlankScreen[] = "\x1b[0;37;40m\x1b[2J\x1b[H";
// DSR 5 (ECMA-48 device status report): the terminal answers CSI 0 n once
// it has taken every byte before the request.
constexpr char kStatusReport[] = "\x1b[5n";
// DECRQM for mode 2026 (CSI ? 2026 $ p, VT510 and ctlseqs): the terminal
// answers CSI ? 2026 ; state $ y, state 0 when it does not know the mode;
// one that does not answer at all does not know it either.
constexpr char kSyncModeQuery[] = "\x1b[?2026$p";

bool EnvStarts(const char* name, const char* prefix) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strncmp(v, prefix, std::strlen(prefix)) == 0;
}

bool EnvIs(const char* name, const char* a, const char* b = nullptr) {
    const char* v = std::getenv(name);
    return v != nullptr && (std::strcmp(v, a) == 0 || (b != nullptr && std::strcmp(v, b) == 0));
}

// Terminals that report mouse events: everything but the dumb terminal, the
// Linux console seen from elsewhere (on the virtual console itself the
// reports come from gpm, see CheckConsole) and the old VT and ANSI types.
bool TerminalReportsMouse() {
    const char* term = std::getenv("TERM");
    if (std::getenv("WT_SESSION") != nullptr) return true;
    if (term == nullptr || *term == '\0') return false;
    for (const char* no : {"dumb", "linux", "vt", "cons", "ansi"})
        if (std::strncmp(term, no, std::strlen(no)) == 0) return false;
    return true;
}

uint32_t EscDelayMs() {
    const char* v = std::getenv("ESCDELAY");
    if (v == nullptr || *v == '\0') return kDefaultEscDelayMs;
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultEscDelayMs;
    return static_cast<uint32_t>(ms);
}

// A text cell to the driver's virtual units, 8 to a cell.
uint16_t ToVirtual(uint16_t cell) {
    return static_cast<uint16_t>(cell * 8);
}

class Terminal final : public Machine {
public:
    Terminal()
        : mouseCapable_(TerminalReportsMouse()),
          noAltScreen_(EnvStarts("TERM", "linux")),
          win32Input_(std::getenv("WT_SESSION") != nullptr),
          mayBeScreen_(std::getenv("STY") != nullptr || EnvStarts("TERM", "screen")),
          escDelay_(EscDelayMs()) {}

    void TakeScreen() override;
    void Scrolled(uint8_t function, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) override {
        NoteScroll(render_, function, top, left, bottom, right);
    }
    KeyCode ReadKey() override;
    bool KeyReady() override;
    uint8_t ShiftFlags() override;
    uint32_t Ticks() override { return LocalTicks(); }
    FarPointer MouseVector() override {
        CheckConsole();
        return mouseCapable_ ? FarPointer{0x0100, 0xC800} : FarPointer{0, 0};
    }
    MouseRegs Mouse(MouseRegs in) override;
    DosTime Time() override { return LocalDosTime(); }
    uint32_t HeapFree() override;
    void OtherService() override { streak_.on = false; }
    [[noreturn]] void Exit(int code) override {
        GiveBack(true);
        std::fflush(stdout);
        std::exit(code);
    }

    void GiveBack(bool drain);

private:
    std::string StartBytes(bool again) const;
    std::string ModesOffBytes() const;
    std::string ScreenBackBytes() const;
    void CheckConsole();
    void FeedConsole(const char* bytes, size_t count);
    void EnsureTaken();
    void Look();
    void Present();
    void Idle(uint32_t capMs);
    void Pump(int timeoutMs);
    void WatchAlt();
    [[noreturn]] void TerminalGone();
    void Measure();
    uint8_t CurrentShift();
    uint32_t IdleCap() const {
        return console_.present || x11_.Live() ? kShiftPollCapMs : kIdleCapMs;
    }
    // No source tells the held modifiers but what each report carries.
    bool ModifiersFromReports() const { return !input_.modifierEvents && !kittyPushed_; }
    void Send(const std::string& bytes) { WriteAll(tty_.OutFd(), bytes.data(), bytes.size()); }
    // Bytes with a status request behind them: its answer tells that the
    // terminal has taken them.
    void SendAsking(const std::string& bytes);
    void SendStart(bool again);
    uint64_t AnswerDue() const;

    Tty tty_;
    TermInput input_;
    MouseWatch mouseWatch_;
    uint8_t shiftGiven_ = 0;  // the shift flags last answered
    RenderState render_;
    bool mouseCapable_;
    bool noAltScreen_;  // the last frame stays unless cleared
    const bool win32Input_;
    const bool mayBeScreen_;  // GNU screen's secondary device attributes are asked for
    const uint32_t escDelay_;
    bool taken_ = false;
    bool consoleChecked_ = false;
    LinuxConsole console_;  // where the terminal is the Linux virtual console
    bool kittyPushed_ = false;
    bool syncDecided_ = false;  // the terminal's answers told whether it knows mode 2026
    bool inputGone_ = false;    // the terminal's input ended while it was given back
    FramePacing pacing_;
    bool frameHeld_ = false;   // a changed screen waits for the line
    uint64_t startedAt_ = 0;   // when the queries of the start were sent
    XModifierWatch x11_;       // held modifiers from the X server, where kitty's are missing
    bool x11Changed_ = false;  // its answer changed since the shift flags were last read
    bool x11Tried_ = false;
    MousePointer pointer_;  // the mouse driver's show/hide counter
    InputLog inputLog_;     // what the terminal sent, for a maintainer ($QUOREL_INPUT_LOG)
    KeyReadyStreak streak_;
    uint8_t lastVideo_[kVideoBytes] = {};
    int lastPointer_ = -2;
};

Terminal* instance = nullptr;

void GiveBackAtExit() {
    if (instance != nullptr) instance->GiveBack(true);
}

std::string Terminal::StartBytes(bool again) const {
    std::string s = std::string(kAltScreenOn) + kCursorHidden + kWrapOff;
    if (mouseCapable_) s += kMouseOn;
    // Bracketed paste; focus reports, so modifiers held when the window
    // loses the focus are let go.
    s += kPasteAndFocusOn;
    // Kitty keyboard support is asked once; the device attributes request
    // after it is answered by every terminal, so a missing answer is known.
    if (!again)
        s += std::string(kKittyQuery) + kSyncModeQuery +
             (mayBeScreen_ ? kSecondaryAttributes : "") + kDeviceAttributes;
    else if (kittyPushed_)
        s += kKittyPush;
    if (win32Input_) s += kWin32InputOn;
    return s;
}

std::string Terminal::ModesOffBytes() const {
    std::string s;
    if (kittyPushed_) s += kKittyPop;
    if (win32Input_) s += kWin32InputOff;
    s += kPasteAndFocusOff;
    if (mouseCapable_) s += kMouseOff;
    return s;
}

std::string Terminal::ScreenBackBytes() const {
    std::string s = noAltScreen_ ? kBlankScreen : "";
    return s + kAttributesOff + kWrapOn + kCursorShown + kAltScreenOff;
}

void Terminal::CheckConsole() {
    if (consoleChecked_ || !tty_.Open()) return;
    consoleChecked_ = true;
    console_.present = IsLinuxConsole(tty_.InFd());
    if (!console_.present) return;
    // With gpm running the console sends reports once they are asked for
    // (mode 1000, in the X10 form); without it none come, as before.
    mouseCapable_ = true;
    noAltScreen_ = true;
}

void Terminal::FeedConsole(const char* bytes, size_t count) {
    LinuxConsoleKeyOutput out;
    FeedLinuxConsole(console_, tty_.InFd(), bytes, count, out);
    if (!out.answers.empty()) FeedInput(input_, out.answers.data(), out.answers.size(), SteadyMs());
    for (const KeyCode key : out.keys)
        if (input_.keys.size() < kMaxInputKeys) input_.keys.push_back(key);
}

void Terminal::TakeScreen() {
    std::fflush(stdout);
    if (!tty_.Open() || !tty_.MakeRaw()) {
        std::fputs("quorel: no terminal to draw on\n", stderr);
        std::exit(1);
    }
    CheckConsole();
    TakeLinuxConsoleKeys(console_, tty_.InFd());
    render_.trueColour = EnvIs("COLORTERM", "truecolor", "24bit");
    InstallTerminalSignals(tty_.InFd(), tty_.Saved());
    SetResetBytes(ModesOffBytes() + ScreenBackBytes());
    if (instance == nullptr) {
        instance = this;
        std::atexit(GiveBackAtExit);
    }
    taken_ = true;
    SendStart(false);
    startedAt_ = SteadyMs();
    Measure();
    InvalidateFrame(render_);
}

void Terminal::GiveBack(bool drain) {
    if (!taken_) return;
    taken_ = false;
    if (drain) {
        // The answers still owed, and reports the terminal sent before the
        // modes went off, are read here, not left for the shell.
        SendAsking(ModesOffBytes());
        const uint64_t end = PacingDrainEnd(pacing_, SteadyMs());
        for (uint64_t now = SteadyMs(); PacingOwed(pacing_) && !inputGone_ && now < end;
             now = SteadyMs())
            Pump(static_cast<int>(end - now));
    } else {
        Send(ModesOffBytes());
    }
    Send(ScreenBackBytes());
    GiveBackLinuxConsoleKeys(console_);
    tcflush(tty_.InFd(), TCIFLUSH);
    tty_.Restore();
}

void Terminal::TerminalGone() {
    // Nothing can be written any more; the modes are restored for whoever
    // holds the device next.
    taken_ = false;
    GiveBackLinuxConsoleKeys(console_);
    tty_.Restore();
    std::exit(1);
}

void Terminal::EnsureTaken() {
    if (!taken_) VideoMemory(kColourTextSegment);
}

void Terminal::Measure() {
    int cols = kScreenCols, rows = kScreenRows;
    if (!tty_.Size(cols, rows)) cols = kScreenCols, rows = kScreenRows;
    SetWindowSize(render_, cols, rows);
}

void Terminal::Pump(int timeoutMs) {
    std::size_t logged = input_.keys.size();  // the keys before these are in the input log
    // A wait ends for input, a signal's news, or a changed answer of the X server.
    pollfd fds[3] = {
        {tty_.InFd(), POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}, {x11_.ChangedFd(), POLLIN, 0}};
    // An Esc that may begin an answer owed waits for its rest.
    input_.answerDue = AnswerDue();
    uint64_t deadline = InputDeadline(input_, escDelay_);
    if (frameHeld_) deadline = std::min(deadline, PacingWaitEnd(pacing_, SteadyMs()));
    if (deadline != UINT64_MAX) {
        const uint64_t now = SteadyMs();
        const int untilEsc = deadline > now ? static_cast<int>(deadline - now) : 0;
        if (timeoutMs < 0 || untilEsc < timeoutMs) timeoutMs = untilEsc;
    }
    const int ready = poll(fds, 3, timeoutMs);  // an fd of -1 is passed over
    if (ready > 0 && (fds[2].revents & POLLIN)) {
        x11_.TakeChange();
        x11Changed_ = true;
    }
    // A lone Esc whose time is up becomes a key before later bytes can join it.
    ExpireInput(input_, SteadyMs(), escDelay_);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(tty_.InFd(), buf, sizeof buf);
            if (n > 0) {
                inputLog_.Read(buf, static_cast<size_t>(n));
                if (console_.rawKeyboard) {
                    FeedConsole(buf, static_cast<size_t>(n));
                } else {
                    WatchAlt();
                    FeedInput(input_, buf, static_cast<size_t>(n), SteadyMs());
                }
                inputLog_.Keys(input_.keys, logged);
                PacingAnswers(pacing_, input_.statusAnswers, SteadyMs());
                input_.answerDue = AnswerDue();
                if (static_cast<size_t>(n) < sizeof buf) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno == EIO) {
                if (taken_) TerminalGone();
                inputGone_ = true;  // giving back: no answer can come any more
            }
            break;
        }
    }
    ExpireInput(input_, SteadyMs(), escDelay_);
    inputLog_.Keys(input_.keys, logged);
}

// Whether Alt is held as the input is read, where a source other than the
// input tells it; the decoder takes Esc before a key as Alt only then.
void Terminal::WatchAlt() {
    uint8_t held = 0;
    if (LinuxConsoleHeld(console_, tty_.InFd(), held)) {
        input_.altWatched = true;
        input_.altHeld = (held & kBiosAlt) != 0;
    } else if (x11_.Live()) {
        input_.altWatched = true;
        input_.altHeld = (x11_.Held(SteadyMs(), input_.focusOut) & kBiosAlt) != 0;
    } else {
        input_.altWatched = false;
    }
}

void Terminal::Look() {
    const SignalNews news = TakeSignalNews();
    if (news.gaveBack) {
        tty_.MakeRaw();
        ResumeLinuxConsoleKeys(console_);
        // An answer owed from before may have gone to whoever had the
        // terminal meanwhile: none is awaited any more.
        PacingForget(pacing_);
        SendStart(true);
    }
    if (news.continued) InvalidateFrame(render_);
    if (news.resized || news.continued) Measure();
    Pump(0);
    if (input_.kittySupported && !kittyPushed_) {
        // Flags 1|2|4|8: disambiguated keys, press and release events, the
        // keys of the base layout (so Ctrl+S works on a Cyrillic layout too),
        // all keys as escape codes, so that modifier keys report themselves. The reset
        // bytes hold the pop before the push is sent, so that a signal right
        // after it cannot leave the flags on (a pop of nothing is harmless).
        kittyPushed_ = true;
        SetResetBytes(ModesOffBytes() + ScreenBackBytes());
        Send(kKittyPush);
    }
    if (input_.gnuScreen && mouseCapable_) {
        // GNU screen, while mouse reports are on (any of modes 9, 1000, 1002
        // and 1003, whatever its maptimeout), keeps a lone Esc until the next
        // key: there the Esc key goes before the mouse.
        mouseCapable_ = false;
        SetResetBytes(ModesOffBytes() + ScreenBackBytes());
        Send(kMouseOff);
    }
    if (!syncDecided_ && (input_.syncModeAnswered || input_.attributesAnswered)) {
        // The mode query's answer comes before that of the device attributes.
        syncDecided_ = true;
        render_.synchronized = input_.syncModeKnown;
    }
    if (!x11Tried_ && input_.attributesAnswered && !input_.kittySupported && !win32Input_ &&
        !console_.present) {
        x11Tried_ = true;
        // No thread for X where there is no display to ask.
        if (XWanted()) x11_.Start([](XModifiers& source) { return StartXModifiers(source); });
    }
}

void Terminal::SendStart(bool again) {
    const std::string start = StartBytes(again);
    Send(start);
    PacingWrote(pacing_, start.size());
}

// Every frame goes out here, followed by a status request. Until its answer
// has come, or the line is known to carry the frame in a moment, no frame is
// sent, so on a slow line the frames made meanwhile merge into one, the
// difference from what the terminal was last sent to the newest screen.
void Terminal::SendAsking(const std::string& bytes) {
    Send(bytes + kStatusReport);
    PacingAsked(pacing_, bytes.size() + sizeof kStatusReport - 1, SteadyMs());
}

uint64_t Terminal::AnswerDue() const {
    const uint64_t due = PacingAnswerDue(pacing_);
    if (input_.attributesAnswered || startedAt_ == 0) return due;
    return std::max(due, startedAt_ + kStartAnswersMs);
}

void Terminal::Present() {
    frameHeld_ = false;
    if (!taken_) return;
    if (PacingBehind(pacing_, SteadyMs())) {
        frameHeld_ = true;
        return;
    }
    int pointer = -1;
    if (mouseCapable_ && pointer_.Shown() && input_.mouseReported && !input_.mouse.offScreen)
        pointer = input_.mouse.row * kScreenCols + input_.mouse.col;
    const uint8_t* video = VideoMemory(kColourTextSegment);
    if (render_.valid && !render_.unfinished && render_.hints.empty() && pointer == lastPointer_ &&
        std::memcmp(video, lastVideo_, kVideoBytes) == 0)
        return;
    const std::string frame =
        pointer >= 0
            ? RenderFrame(render_, video, pointer % kScreenCols, pointer / kScreenCols,
                          PacingFrameLimit(pacing_))
            : RenderFrame(render_, video, kNoPointer, kNoPointer, PacingFrameLimit(pacing_));
    if (!frame.empty()) SendAsking(frame);
    std::memcpy(lastVideo_, video, kVideoBytes);
    lastPointer_ = pointer;
}

void Terminal::Idle(uint32_t capMs) {
    if (!input_.keys.empty() || !input_.mouseQueue.empty() || x11Changed_) return;
    if (input_.mouse.buttons != 0) capMs = std::min(capMs, kButtonHeldCapMs);
    Pump(static_cast<int>(std::min(capMs, MsToNextSecond() + 1)));
}

KeyCode Terminal::ReadKey() {
    EnsureTaken();
    for (bool waited = false;; waited = true) {
        Look();
        if (!input_.keys.empty()) {
            const KeyCode key = input_.keys.front();
            input_.keys.pop_front();
            KeyRead(input_, mouseWatch_, waited);
            return key;
        }
        Present();
        Pump(-1);
    }
}

bool Terminal::KeyReady() {
    const uint64_t now = SteadyMs();
    if (StreakSkipsLook(streak_, now, input_.keys.empty())) return false;
    EnsureTaken();
    Look();
    Present();
    if (input_.keys.empty() && StreakIdles(streak_, now)) Idle(IdleCap());
    KeyChecked(input_, mouseWatch_, pointer_.Shown());
    return !input_.keys.empty();
}

uint8_t Terminal::CurrentShift() {
    x11Changed_ = false;
    // The Linux console tells them itself; elsewhere the terminal's reports
    // or the X server.
    uint8_t held = 0;
    if (!LinuxConsoleHeld(console_, tty_.InFd(), held))
        held =
            ModifiersFromReports() ? x11_.Held(SteadyMs(), input_.focusOut) : input_.heldModifiers;
    // With them those of the mouse press about to be polled, or of the button
    // still held: a Shift+click acts as one also when the terminal told of
    // the modifier only in the click's report (it went down before the
    // window had the focus, or press and release came in one read).
    return (held | PressModifiers(input_)) & kBiosHeldKeys;
}

uint8_t Terminal::ShiftFlags() {
    EnsureTaken();
    Look();
    Present();
    Idle(IdleCap());
    shiftGiven_ = CurrentShift();
    return shiftGiven_;
}

MouseRegs Terminal::Mouse(MouseRegs in) {
    switch (in.ax) {
        case 0:
            CheckConsole();
            if (!mouseCapable_) return MouseRegs{0, 0, 0, 0};
            pointer_.Count(in.ax);
            return MouseRegs{0xFFFF, 3, 0, 0};
        case 1:
        case 2:
            pointer_.Count(in.ax);
            return in;
        case 3: {
            EnsureTaken();
            MousePollStarts(input_, mouseWatch_);
            const bool queued = !input_.mouseQueue.empty();
            Look();
            Present();
            Idle(IdleCap());
            // A press that came with modifiers of its own after the shift
            // flags were read waits for the next poll, so that the shift
            // flags read before it carry them and a Shift+click acts as one.
            if (!queued && !input_.pressFresh && !input_.mouseQueue.empty() &&
                input_.mouseQueue.front().buttons != 0 &&
                (input_.mouseQueue.front().modifiers & ~shiftGiven_ & kBiosHeldKeys) != 0)
                return MouseRegs{in.ax, input_.mouse.buttons, ToVirtual(input_.mouse.col),
                                 ToVirtual(input_.mouse.row)};
            MouseSample s{};
            const uint16_t bx = MousePolled(input_, pointer_.Shown(), s);
            return MouseRegs{in.ax, bx, ToVirtual(s.col), ToVirtual(s.row)};
        }
        default:
            return in;
    }
}

uint32_t Terminal::HeapFree() {
    // The host's available physical memory stands for what the heap can
    // still obtain.
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 0;
    const uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}
}  // namespace

Machine& HostMachine() {
    static Terminal machine;
    return machine;
}
