// The PC services on the Windows console. The program draws into a screen
// buffer of its own, made active at the first drawing, so the user's console
// comes back as it was; video memory reaches it cell for cell whenever the
// program looks for input. The console's input records carry what the PC's
// keyboard and mouse gave: keys with scan code and character, the held
// modifiers, the buttons.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pc/files/temporary.h"
#include "pc/host.h"
#include "pc/keys/winconsoleinput.h"
#include "pc/keystreak.h"
#include "pc/mousepointer.h"
#include "pc/text/codepage.h"
#include "pc/text/windows/messages.h"
#include "pc/windows/clock.h"

namespace {
constexpr int kCols = kScreenCols, kRows = kScreenRows;
constexpr DWORD kIdleCapMs = 50;  // longest wait for input while idle
constexpr WORD kBlankAttr = 0x07;
constexpr DWORD kInputBatch = 128;

// A text cell to the driver's virtual units, 8 to a cell.
uint16_t ToVirtual(uint16_t cell) {
    return static_cast<uint16_t>(cell * 8);
}

class Console final : public Machine {
public:
    void TakeScreen() override;
    void Scrolled(uint8_t function, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) override;
    KeyCode ReadKey() override;
    bool KeyReady() override;
    uint8_t ShiftFlags() override;
    uint32_t Ticks() override { return LocalTicks(); }
    FarPointer MouseVector() override { return FarPointer{0x0100, 0xC800}; }
    MouseRegs Mouse(MouseRegs in) override;
    DosTime Time() override { return LocalDosTime(); }
    uint32_t HeapFree() override;
    void OtherService() override { streak_.on = false; }
    [[noreturn]] void Exit(int code) override {
        GiveBack();
        std::fflush(stdout);
        std::exit(code);
    }

    // Restores the console: its modes and the user's screen buffer. Safe from
    // the console's control thread while the program runs.
    void GiveBack();

private:
    void EnsureTaken() {
        if (!taken_) VideoMemory(0xB800);
    }
    void Measure();
    void Present();
    void ShowNotice();
    void Pump(DWORD timeoutMs);
    void Idle();
    void Look() {
        Pump(0);
        Present();
    }
    COORD At(int col, int row) const {
        return COORD{static_cast<SHORT>(originX_ + col), static_cast<SHORT>(originY_ + row)};
    }

    // Between the program and the console's control thread; recursive, since a
    // crash inside a drawing gives the console back on the same thread.
    std::recursive_mutex lock_;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE userScreen_ = INVALID_HANDLE_VALUE;  // the buffer that was active
    HANDLE screen_ = INVALID_HANDLE_VALUE;      // ours
    DWORD savedInputMode_ = 0;
    bool taken_ = false;
    WinConsoleInput in_;
    MousePointer pointer_;  // the mouse driver's show/hide counter
    uint16_t buttons_ = 2;
    int cols_ = kCols, rows_ = kRows;  // the console window
    int originX_ = 0, originY_ = 0;    // its top left cell in the buffer
    bool valid_ = false;               // shown_ is what the console shows
    bool noticeShown_ = false;
    CHAR_INFO shown_[kRows][kCols] = {};
    KeyReadyStreak streak_;
    bool keyCheckSincePoll_ = false;  // KeyReady called since the last mouse poll
};

Console* instance = nullptr;

void GiveBackAtExit() {
    if (instance != nullptr) instance->GiveBack();
}

BOOL WINAPI OnControl(DWORD event) {
    // Ctrl+C is an ordinary key to the viewer, which ignores it; a console
    // that signals it all the same (Wine's on a terminal does) is told it was
    // handled.
    if (event == CTRL_C_EVENT) return TRUE;
    // Ctrl+Break, closing the window, logging off: the console is restored
    // and the system's own handler ends the program.
    GiveBackAtExit();
    return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* /*info*/) {
    GiveBackAtExit();
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE OpenConsoleFile(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void Console::TakeScreen() {
    std::fflush(stdout);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_ = OpenConsoleFile(L"CONIN$");
    userScreen_ = OpenConsoleFile(L"CONOUT$");
    if (input_ != INVALID_HANDLE_VALUE && GetConsoleMode(input_, &savedInputMode_))
        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE || !SetConsoleActiveScreenBuffer(screen_)) {
        std::fputs("quorel: no console to draw on\n", stderr);
        std::exit(1);
    }
    if (instance == nullptr) {
        instance = this;
        std::atexit(GiveBackAtExit);
        // Called after OnControl, which passes on all but Ctrl+C: a new file
        // being written goes when the program is ended.
        RemoveTemporaryOnEnding();
        SetConsoleCtrlHandler(OnControl, TRUE);
        SetUnhandledExceptionFilter(OnCrash);
    }
    taken_ = true;
    MessagesSeen();
    // Keys come as records, Ctrl+C among them; the mouse is the program's,
    // not the console's selection.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
    const CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(screen_, &hidden);
    DWORD buttons = 0;
    if (GetNumberOfConsoleMouseButtons(&buttons) && buttons >= 3) buttons_ = 3;
    Measure();
}

void Console::GiveBack() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!taken_) return;
    taken_ = false;
    SetConsoleMode(input_, savedInputMode_);
    FlushConsoleInputBuffer(input_);
    SetConsoleActiveScreenBuffer(userScreen_);
    CloseHandle(screen_);
    screen_ = INVALID_HANDLE_VALUE;
}

void Console::Measure() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    int cols = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    // A buffer larger than the window would scroll under the program.
    if (info.dwSize.X != cols || info.dwSize.Y != rows) {
        if (SetConsoleScreenBufferSize(screen_,
                                       COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)}) &&
            GetConsoleScreenBufferInfo(screen_, &info)) {
            cols = info.srWindow.Right - info.srWindow.Left + 1;
            rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        }
    }
    cols_ = cols;
    rows_ = rows;
    originX_ = info.srWindow.Left;
    originY_ = info.srWindow.Top;
    valid_ = false;
    noticeShown_ = false;
}

void Console::ShowNotice() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen_, kBlankAttr, cells, COORD{0, 0}, &done);
    char text[64];
    int length =
        std::snprintf(text, sizeof text, "quorel needs an 80x25 window (now %dx%d)", cols_, rows_);
    length = std::clamp(length, 0, std::max(cols_, 0));
    wchar_t wide[64];
    for (int i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(text[i]);
    WriteConsoleOutputCharacterW(screen_, wide, static_cast<DWORD>(length), At(0, 0), &done);
    noticeShown_ = true;
    valid_ = false;
}

void Console::Present() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!taken_) return;
    if (cols_ < kCols || rows_ < kRows) {
        if (!noticeShown_) ShowNotice();
        return;
    }
    if (!valid_) {
        // The whole buffer blank first: the window may be larger than the screen.
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(screen_, &info)) {
            DWORD done = 0;
            const DWORD cells =
                static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
            FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &done);
            FillConsoleOutputAttribute(screen_, kBlankAttr, cells, COORD{0, 0}, &done);
        }
    }
    const uint8_t* video = VideoMemory(0xB800);
    CHAR_INFO want[kRows][kCols];
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const uint8_t* cell = video + row * 160 + col * 2;
            want[row][col].Char.UnicodeChar = static_cast<WCHAR>(kCp866ToUnicode[cell[0]]);
            want[row][col].Attributes = cell[1];
        }
    if (pointer_.Shown() && in_.onScreen) {
        WORD& a = want[in_.mouse.row][in_.mouse.col].Attributes;
        a = static_cast<WORD>((a & 0x77) ^ 0x77);
    }
    // One write for each run of changed rows.
    auto rowDiffers = [&](int row) {
        if (!valid_) return true;
        for (int col = 0; col < kCols; ++col)
            if (want[row][col].Char.UnicodeChar != shown_[row][col].Char.UnicodeChar ||
                want[row][col].Attributes != shown_[row][col].Attributes)
                return true;
        return false;
    };
    for (int row = 0; row < kRows;) {
        if (!rowDiffers(row)) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < kRows && rowDiffers(last + 1)) ++last;
        SMALL_RECT region{static_cast<SHORT>(originX_), static_cast<SHORT>(originY_ + row),
                          static_cast<SHORT>(originX_ + kCols - 1),
                          static_cast<SHORT>(originY_ + last)};
        WriteConsoleOutputW(screen_, &want[0][0], COORD{kCols, kRows},
                            COORD{0, static_cast<SHORT>(row)}, &region);
        std::memcpy(&shown_[row][0], &want[row][0], sizeof(CHAR_INFO) * kCols * (last - row + 1));
        row = last + 1;
    }
    valid_ = true;
}

void Console::Scrolled(uint8_t function, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    // The console's cells move as video memory did, so the next frame writes
    // only the rows that entered.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!taken_ || !valid_ || bottom <= top) return;
    const int shift = function == 0x06 ? -1 : 1;
    SMALL_RECT area{static_cast<SHORT>(originX_ + left), static_cast<SHORT>(originY_ + top),
                    static_cast<SHORT>(originX_ + right), static_cast<SHORT>(originY_ + bottom)};
    const COORD dest = At(left, top + shift);
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = kBlankAttr;
    if (!ScrollConsoleScreenBufferW(screen_, &area, &area, dest, &fill)) {
        valid_ = false;
        return;
    }
    const size_t width = sizeof(CHAR_INFO) * (right - left + 1);
    if (shift < 0) {
        for (int row = top; row < bottom; ++row)
            std::memcpy(&shown_[row][left], &shown_[row + 1][left], width);
    } else {
        for (int row = bottom; row > top; --row)
            std::memcpy(&shown_[row][left], &shown_[row - 1][left], width);
    }
    const int entered = shift < 0 ? bottom : top;
    for (int col = left; col <= right; ++col) shown_[entered][col] = fill;
}

void Console::Pump(DWORD timeoutMs) {
    if (!taken_) return;
    if (timeoutMs != 0 && WaitForSingleObject(input_, timeoutMs) != WAIT_OBJECT_0) return;
    INPUT_RECORD records[kInputBatch];
    for (;;) {
        DWORD waiting = 0, read = 0;
        if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return;
        if (!ReadConsoleInputW(input_, records, kInputBatch, &read) || read == 0) return;
        for (DWORD i = 0; i < read; ++i) {
            const INPUT_RECORD& r = records[i];
            switch (r.EventType) {
                case KEY_EVENT: {
                    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
                    FeedWinConsoleKey(in_,
                                      WinConsoleKeyEvent{k.wVirtualKeyCode, k.wVirtualScanCode,
                                                         static_cast<char16_t>(k.uChar.UnicodeChar),
                                                         k.bKeyDown != FALSE, k.dwControlKeyState,
                                                         k.wRepeatCount});
                    break;
                }
                case MOUSE_EVENT: {
                    const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
                    FeedWinConsoleMouse(
                        in_,
                        WinConsoleMouseEvent{m.dwMousePosition.X - originX_,
                                             m.dwMousePosition.Y - originY_, m.dwButtonState,
                                             m.dwControlKeyState, m.dwEventFlags},
                        pointer_.Shown());
                    break;
                }
                case WINDOW_BUFFER_SIZE_EVENT:
                    Measure();
                    break;
                case FOCUS_EVENT:
                    if (!r.Event.FocusEvent.bSetFocus) WinConsoleFocusLost(in_);
                    break;
                default:
                    break;
            }
        }
    }
}

void Console::Idle() {
    if (!in_.keys.empty() || !in_.samples.empty()) return;
    Pump(std::min<DWORD>(kIdleCapMs, MsToNextSecond() + 1));
}

KeyCode Console::ReadKey() {
    EnsureTaken();
    for (;;) {
        Look();
        if (!in_.keys.empty()) {
            const KeyCode key = in_.keys.front();
            in_.keys.pop_front();
            ForgetButtonHistory(in_);
            return key;
        }
        Pump(INFINITE);
    }
}

bool Console::KeyReady() {
    const uint64_t now = SteadyMs();
    if (StreakSkipsLook(streak_, now, in_.keys.empty())) return false;
    EnsureTaken();
    Look();
    // Key checks with no mouse poll between: a loop that does not look at the
    // mouse, whose clicks the PC's driver would not have kept.
    if (keyCheckSincePoll_) ForgetButtonHistory(in_);
    keyCheckSincePoll_ = true;
    if (in_.keys.empty() && StreakIdles(streak_, now)) Idle();
    return !in_.keys.empty();
}

uint8_t Console::ShiftFlags() {
    EnsureTaken();
    Look();
    Idle();
    return WinConsoleShiftFlags(in_);
}

MouseRegs Console::Mouse(MouseRegs in) {
    switch (in.ax) {
        case 0:
            pointer_.Count(in.ax);
            return MouseRegs{0xFFFF, buttons_, 0, 0};
        case 1:
        case 2:
            pointer_.Count(in.ax);
            return in;
        case 3: {
            EnsureTaken();
            Look();
            Idle();
            keyCheckSincePoll_ = false;
            const ButtonSample s = PollWinConsoleMouse(in_);
            return MouseRegs{in.ax, s.buttons, ToVirtual(s.col), ToVirtual(s.row)};
        }
        default:
            return in;
    }
}

uint32_t Console::HeapFree() {
    // The system's available physical memory stands for what the heap can
    // still obtain.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullAvailPhys > UINT32_MAX ? UINT32_MAX
                                            : static_cast<uint32_t>(status.ullAvailPhys);
}
}  // namespace

Machine& HostMachine() {
    static Console machine;
    return machine;
}
