// The terminal renderer checked through a real terminal emulator (libvterm):
// after every frame the emulator's cells must show the video memory, with the
// PC glyphs and colours; and the frames must stay small.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "pc/terminal/renderer.h"
#include "pc/text/codepage.h"

#ifdef QUOREL_HAVE_VTERM
#include <vterm.h>
#endif

namespace {
// ANSI colour index of each PC colour: red and blue swap places.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr uint32_t kVgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

using Video = std::array<uint8_t, kVideoBytes>;

void Put(Video& v, int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && col + i < 80; ++i) {
        v[row * 160 + (col + i) * 2] = static_cast<uint8_t>(text[i]);
        v[row * 160 + (col + i) * 2 + 1] = attr;
    }
}

void Fill(Video& v, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < 2000; ++i) v[i * 2] = ch, v[i * 2 + 1] = attr;
}

// A viewer-like screen: title, framed list of module and name lines with tree
// marks, a scroll bar, a key bar. `first` is the number of the top line.
Video ViewerScreen(int first) {
    Video v{};
    Fill(v, ' ', 0x70);
    Put(v, 0, 0, " quorel  sample.lib                                   640 Kb 12:34:56", 0x70);
    for (int row = 1; row <= 23; ++row) {
        Put(v, 0, row, "\xBA", 0x70);
        Put(v, 79, row, (row == 2) ? "\xDB" : "\xB0", 0x70);
        const int line = first + row - 1;
        std::string text = (line % 5 == 0) ? "\xC3\xC4 MODULE_" : "\xB3  \xC0\xC4 _public_name_";
        text += std::to_string(line * 37 % 1000);
        text += "  offset " + std::to_string(line * 1234);
        Put(v, 2, row, text, 0x70);
    }
    Put(v, 0, 24,
        " 1Help   2Info   3Public 4Export 5Class  6       7Search 8       9Report 0Quit  ", 0x70);
    for (int slot = 0; slot < 10; ++slot)
        for (int c = 2; c < 8; ++c) v[24 * 160 + (slot * 8 + c) * 2 + 1] = 0x30;
    return v;
}

#ifdef QUOREL_HAVE_VTERM
void SetRowAttr(Video& v, int row, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) v[row * 160 + c * 2 + 1] = attr;
}

class Emulator {
public:
    Emulator(int cols, int rows) : cols_(cols), rows_(rows), vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell Cell(int col, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        return cell;
    }
    uint32_t Char(int col, int row) const {
        const uint32_t ch = Cell(col, row).chars[0];
        return ch == 0 ? 0x20 : ch;
    }
    std::string Row(int row) const {
        std::string s;
        for (int c = 0; c < cols_; ++c) {
            const uint32_t ch = Char(c, row);
            s += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return s;
    }
    int cols() const { return cols_; }
    int rows() const { return rows_; }

private:
    int cols_, rows_;
    VTerm* vt_;
    VTermScreen* screen_;
};

bool ColourIs(const VTermColor& c, uint8_t pc, bool trueColour) {
    if (trueColour) {
        const uint32_t rgb = kVgaRgb[pc];
        return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == (rgb >> 16) &&
               c.rgb.green == ((rgb >> 8) & 0xFF) && c.rgb.blue == (rgb & 0xFF);
    }
    return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == kAnsiOfPc[pc];
}

// Every cell of the emulator shows the video memory (with the pointer cell
// inverted); returns the first difference.
std::string Mismatch(const Emulator& em, const Video& v, bool trueColour, int pointerCol = -1,
                     int pointerRow = -1) {
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const uint8_t ch = v[row * 160 + col * 2];
            uint8_t attr = v[row * 160 + col * 2 + 1];
            if (col == pointerCol && row == pointerRow) attr = (attr & 0x77) ^ 0x77;
            const VTermScreenCell cell = em.Cell(col, row);
            const std::string where = "cell " + std::to_string(col) + "," + std::to_string(row);
            if (em.Char(col, row) != kCp866ToUnicode[ch])
                return where + ": char " + std::to_string(em.Char(col, row)) + " for byte " +
                       std::to_string(ch);
            if (!ColourIs(cell.fg, attr & 0x0F, trueColour))
                return where + ": foreground for attr " + std::to_string(attr);
            if (!ColourIs(cell.bg, (attr >> 4) & 7, trueColour))
                return where + ": background for attr " + std::to_string(attr);
            if ((cell.attrs.blink != 0) != ((attr & 0x80) != 0))
                return where + ": blink for attr " + std::to_string(attr);
        }
    return "";
}
#endif

#ifdef QUOREL_HAVE_VTERM
#define REQUIRE_VTERM()
#else
#define REQUIRE_VTERM() GTEST_SKIP() << "libvterm (libvterm-dev) is not installed"
#endif

struct ColourCase {
    const char* name;
    bool trueColour;
};
class RenderColours : public testing::TestWithParam<ColourCase> {};

// All 256 characters in all 256 attributes, then diffs of a cell, a row,
// scattered cells and the whole screen: the emulator follows every frame.
TEST_P(RenderColours, EmulatorShowsVideoMemoryAfterEveryFrame) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    const bool tc = GetParam().trueColour;
    Emulator em(80, 25);
    RenderState st;
    st.trueColour = tc;
    Video v{};
    for (int i = 0; i < 2000; ++i)
        v[i * 2] = static_cast<uint8_t>(i), v[i * 2 + 1] = static_cast<uint8_t>(i / 7);
    em.Feed(RenderFrame(st, v.data(), kNoPointer, kNoPointer));
    ASSERT_EQ(Mismatch(em, v, tc), "");

    std::mt19937 rng(866);
    auto change = [&](int cell) {
        v[cell * 2] = static_cast<uint8_t>(rng());
        v[cell * 2 + 1] = static_cast<uint8_t>(rng());
    };
    for (int round = 0; round < 40; ++round) {
        switch (round % 4) {
            case 0:
                change(static_cast<int>(rng() % 2000));
                break;
            case 1:
                for (int c = 0; c < 80; ++c) change((round % 25) * 80 + c);
                break;
            case 2:
                for (int k = 0; k < 30; ++k) change(static_cast<int>(rng() % 2000));
                break;
            default:
                for (int c = 0; c < 2000; ++c) change(c);
                break;
        }
        em.Feed(RenderFrame(st, v.data(), kNoPointer, kNoPointer));
        ASSERT_EQ(Mismatch(em, v, tc), "") << "round " << round;
    }
    EXPECT_EQ(RenderFrame(st, v.data(), kNoPointer, kNoPointer), "") << "nothing changed";
#endif
}

INSTANTIATE_TEST_SUITE_P(Palettes, RenderColours,
                         testing::Values(ColourCase{"Sgr16", false},
                                         ColourCase{"TrueColour", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The pointer is drawn in the frame only: inverted where it is, gone where it was.
TEST(Render, PointerInvertsItsCellOnlyInTheFrame) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    Emulator em(80, 25);
    RenderState st;
    Video v = ViewerScreen(1);
    v[24 * 160 + 10 * 2 + 1] = 0x9E;  // blinking bright colour under the pointer
    const Video before = v;
    em.Feed(RenderFrame(st, v.data(), 10, 24));
    EXPECT_EQ(Mismatch(em, v, false, 10, 24), "");
    EXPECT_EQ(v, before) << "video memory untouched";
    const std::string move = RenderFrame(st, v.data(), 11, 24);
    em.Feed(move);
    EXPECT_EQ(Mismatch(em, v, false, 11, 24), "");
    EXPECT_LE(move.size(), 64u);
    em.Feed(RenderFrame(st, v.data(), kNoPointer, kNoPointer));
    EXPECT_EQ(Mismatch(em, v, false), "");
#endif
}

// Frame sizes on a viewer screen: each within its budget, and right.
TEST(Render, FramesStayWithinTheirBudgets) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    Emulator em(80, 25);
    RenderState st;
    Video v = ViewerScreen(1);
    SetRowAttr(v, 2, 2, 78, 0x1F);  // the cursor bar
    const std::string first = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
    em.Feed(first);
    ASSERT_EQ(Mismatch(em, v, false), "");
    EXPECT_LE(first.size(), 6144u) << "first full frame";

    // Cursor bar one row down.
    SetRowAttr(v, 2, 2, 78, 0x70);
    SetRowAttr(v, 3, 2, 78, 0x1F);
    std::string frame = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
    em.Feed(frame);
    EXPECT_EQ(Mismatch(em, v, false), "");
    EXPECT_LE(frame.size(), 256u) << "cursor move";

    // Clock: one second later.
    Put(v, 72, 0, "12:34:57", 0x70);
    frame = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
    em.Feed(frame);
    EXPECT_EQ(Mismatch(em, v, false), "");
    EXPECT_LE(frame.size(), 64u) << "clock update";

    // One-line scroll of the list window (BIOS scroll up of columns 2-78, rows
    // 1-23), the entering line painted, the position counter and thumb redrawn.
    Video next = ViewerScreen(2);
    std::memcpy(next.data(), v.data(), 160);  // title row as it was
    SetRowAttr(next, 3, 2, 78, 0x1F);
    NoteScroll(st, 0x06, 1, 2, 23, 78);
    frame = RenderFrame(st, next.data(), kNoPointer, kNoPointer);
    em.Feed(frame);
    EXPECT_EQ(Mismatch(em, next, false), "");
    EXPECT_LE(frame.size(), 2048u) << "one-line scroll";

    // A scroll down as well, with no hint it would be a repaint.
    Video back = ViewerScreen(1);
    std::memcpy(back.data(), next.data(), 160);
    SetRowAttr(back, 3, 2, 78, 0x1F);
    NoteScroll(st, 0x07, 1, 2, 23, 78);
    frame = RenderFrame(st, back.data(), kNoPointer, kNoPointer);
    em.Feed(frame);
    EXPECT_EQ(Mismatch(em, back, false), "");
    EXPECT_LE(frame.size(), 2048u) << "one-line scroll down";

    // Page down: every list line new.
    Video page = ViewerScreen(24);
    std::memcpy(page.data(), back.data(), 160);
    SetRowAttr(page, 3, 2, 78, 0x1F);
    frame = RenderFrame(st, page.data(), kNoPointer, kNoPointer);
    em.Feed(frame);
    EXPECT_EQ(Mismatch(em, page, false), "");
    EXPECT_LE(frame.size(), 6144u) << "page";
#endif
}

// A frame with a size limit stops once it holds that many bytes; the frames
// after it bring the rest, and together they give the screen, as the limit
// changes and the screen moves on in between.
TEST(Render, FramesCutAtTheirLimitAddUpToTheScreen) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    Emulator em(80, 25);
    RenderState st;
    const Video first = ViewerScreen(1);
    em.Feed(RenderFrame(st, first.data(), kNoPointer, kNoPointer));
    ASSERT_EQ(Mismatch(em, first, false), "");
    constexpr size_t kLimit = 100;
    Video page = ViewerScreen(24);
    int frames = 0;
    for (; frames < 40; ++frames) {
        if (frames == 2) page = ViewerScreen(47);  // the screen moved on meanwhile
        const std::string frame = RenderFrame(st, page.data(), kNoPointer, kNoPointer, kLimit);
        em.Feed(frame);
        if (!st.unfinished) break;
        // The limit is passed by no more than the last cell begun and the
        // frame's brackets.
        EXPECT_LE(frame.size(), kLimit + 64) << "frame " << frames;
        EXPECT_NE(Mismatch(em, page, false), "") << "unfinished, yet all there";
    }
    EXPECT_GT(frames, 4) << "a page is more than a few limits";
    EXPECT_FALSE(st.unfinished);
    EXPECT_EQ(Mismatch(em, page, false), "");
    EXPECT_EQ(RenderFrame(st, page.data(), kNoPointer, kNoPointer, kLimit), "");
#endif
}

// A hint that does not match what was drawn (a window cleared by a scroll of
// 0 lines, then repainted) still leaves the terminal right.
TEST(Render, MisleadingScrollHintsStillGiveTheRightScreen) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    Emulator em(80, 25);
    RenderState st;
    Video v = ViewerScreen(1);
    em.Feed(RenderFrame(st, v.data(), kNoPointer, kNoPointer));
    Video cleared = v;
    for (int row = 5; row <= 15; ++row) Put(cleared, 10, row, std::string(40, ' '), 0x30);
    NoteScroll(st, 0x06, 5, 10, 15, 49);
    NoteScroll(st, 0x07, 0, 0, 24, 79);
    em.Feed(RenderFrame(st, cleared.data(), kNoPointer, kNoPointer));
    EXPECT_EQ(Mismatch(em, cleared, false), "");
#endif
}

// A small window gets a notice instead of a garbled screen; once large enough
// the whole screen comes back, and a larger window has the rest cleared.
TEST(Render, WindowSizes) {
    REQUIRE_VTERM();
#ifdef QUOREL_HAVE_VTERM
    Emulator em(100, 30);
    em.Feed("garbage everywhere\x1b[20;90Hmore garbage");
    RenderState st;
    const Video v = ViewerScreen(1);
    SetWindowSize(st, 60, 20);
    const std::string notice = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
    em.Feed(notice);
    EXPECT_NE(em.Row(0).find("80x25"), std::string::npos) << em.Row(0);
    EXPECT_EQ(em.Row(0).find("Help"), std::string::npos);
    EXPECT_EQ(em.Row(24).find("Help"), std::string::npos);
    EXPECT_EQ(RenderFrame(st, v.data(), kNoPointer, kNoPointer), "") << "notice sent once";

    SetWindowSize(st, 100, 30);
    em.Feed(RenderFrame(st, v.data(), kNoPointer, kNoPointer));
    EXPECT_EQ(Mismatch(em, v, false), "");
    for (int row = 0; row < 30; ++row)
        for (int col = (row < 25 ? 80 : 0); col < 100; ++col) {
            const VTermScreenCell cell = em.Cell(col, row);
            ASSERT_TRUE(cell.chars[0] == 0 || cell.chars[0] == ' ') << col << "," << row;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << col << "," << row;
        }
#endif
}

// Library bytes below 0x20 and 0x7F become their PC glyphs, never control bytes.
TEST(Render, NoControlBytesFromTheCells) {
    RenderState st;
    Video v{};
    for (int i = 0; i < 2000; ++i)
        v[i * 2] = static_cast<uint8_t>(i % 33 == 32 ? 0x7F : i % 33), v[i * 2 + 1] = 0x07;
    std::string frame = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
    // Drop our own sequences (ESC [ params final) and line starts.
    std::string rest;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] == '\x1b' && i + 1 < frame.size() && frame[i + 1] == '[') {
            i += 2;
            while (i < frame.size() && !(frame[i] >= 0x40 && frame[i] <= 0x7E)) ++i;
            continue;
        }
        if (frame[i] == '\r' && i + 1 < frame.size() && frame[i + 1] == '\n') {
            ++i;
            continue;
        }
        rest += frame[i];
    }
    for (unsigned char c : rest) ASSERT_FALSE(c < 0x20 || c == 0x7F) << "byte " << int(c);
}
}  // namespace

namespace {
// The reset stands in an SGR of its own: mlterm drops the background of one
// that begins 0;38;2;... and would paint the title row white.
TEST(Render, ResetIsNeverJoinedToColours) {
    for (const bool trueColour : {false, true}) {
        RenderState st;
        st.trueColour = trueColour;
        const Video v = ViewerScreen(1);
        const std::string first = RenderFrame(st, v.data(), kNoPointer, kNoPointer);
        Video next = ViewerScreen(2);
        std::memcpy(next.data(), v.data(), 160);
        NoteScroll(st, 0x06, 1, 2, 23, 78);  // a scroll leaves the attribute unknown
        const std::string scrolled = RenderFrame(st, next.data(), kNoPointer, kNoPointer);
        for (const std::string* frame : {&first, &scrolled}) {
            EXPECT_EQ(frame->find("\x1b[0;"), std::string::npos) << trueColour;
            EXPECT_NE(frame->find("\x1b[m\x1b["), std::string::npos) << trueColour;
        }
    }
}
}  // namespace
