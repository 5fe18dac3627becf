// The frame diff. The terminal is tracked cell by cell; a frame rewrites only
// the cells that differ from the wanted picture, moving the cursor with the
// shortest of CUP, CUF, CR LF or rewriting a few unchanged cells in between.
#include "pc/terminal/renderer.h"

#include <cstring>

#include "pc/terminal/palette.h"
#include "pc/text/codepage.h"

namespace {
// The sequences of a frame. CUP (CSI row ; col H), CUF (CSI n C), ED (CSI 2 J)
// and SGR (CSI ... m) are ECMA-48's; DECSTBM (CSI top ; bottom r) sets the
// scrolling region and IND (ESC D) and RI (ESC M) move its lines up and down,
// as xterm's "Control Sequences" give them.

// Room for a frame that draws most of the screen, taken at once.
constexpr size_t kFrameReserve = 4096;

// Default attributes, the cursor home, the screen cleared.
constexpr char kHomeAndClear[] = "\x1b[0m\x1b[H\x1b[2J";
// Mode 2026, synchronized output (contour-terminal/vt-extensions,
// synchronized-output.md): the terminal shows the frame between the set and
// the reset at once. Terminals without the mode should ignore both, but some
// complain of each, so they are sent only where the terminal knows the mode.
constexpr char kFrameBegin[] = "\x1b[?2026h", kFrameEnd[] = "\x1b[?2026l";

std::string Bracketed(const RenderState& st, const std::string& out) {
    return st.synchronized ? kFrameBegin + out + kFrameEnd : out;
}

struct Glyph {
    char bytes[4];
    uint8_t length;
};

const Glyph* Glyphs() {
    static const auto table = [] {
        static Glyph g[256];
        for (int b = 0; b < 256; ++b)
            g[b].length = static_cast<uint8_t>(EncodeUtf8(kCp866ToUnicode[b], g[b].bytes));
        return g;
    }();
    return table;
}

void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += buf[--len];
}

void AppendCup(std::string& out, int col, int row) {
    out += "\x1b[";
    AppendNumber(out, row + 1);
    if (col > 0) {
        out += ';';
        AppendNumber(out, col + 1);
    }
    out += 'H';
}

int Digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

bool RowsMatch(const RenderState& st, const uint8_t* video, int videoRow, int shownRow, int left,
               int right) {
    for (int c = left; c <= right; ++c)
        if (st.stale[shownRow * kScreenCols + c]) return false;
    const int from = left * 2, len = (right - left + 1) * 2;
    return std::memcmp(video + videoRow * kRowBytes + from, st.shown + shownRow * kRowBytes + from,
                       len) == 0;
}

// Moves the terminal's lines for one BIOS scroll when the video memory shows
// the tracked lines shifted, and shifts the tracked cells the same way.
void ApplyScroll(RenderState& st, const uint8_t* video, const RenderState::ScrollHint& h,
                 std::string& out) {
    const int top = h.top, bottom = h.bottom, height = bottom - top + 1;
    if (height < 2 || bottom >= kScreenRows || h.right >= kScreenCols || h.left > h.right) return;
    const bool up = h.function == 0x06;
    int baseline = 0;
    for (int r = top; r <= bottom; ++r) baseline += RowsMatch(st, video, r, r, h.left, h.right);
    int best = 0, bestCount = 0;
    for (int s = 1; s < height; ++s) {
        int count = 0;
        for (int i = 0; i + s < height; ++i)
            count += up ? RowsMatch(st, video, top + i, top + i + s, h.left, h.right)
                        : RowsMatch(st, video, top + i + s, top + i, h.left, h.right);
        if (count > bestCount) best = s, bestCount = count;
    }
    if (best == 0 || bestCount <= baseline || bestCount * 2 < height - best) return;

    // The scrolling region from top to bottom (DECSTBM), then IND at its
    // bottom or RI at its top per line, then the whole screen's region again.
    out += "\x1b[0m\x1b[";
    AppendNumber(out, top + 1);
    out += ';';
    AppendNumber(out, bottom + 1);
    out += 'r';
    AppendCup(out, 0, up ? bottom : top);
    for (int i = 0; i < best; ++i)
        out += up ? "\x1b"
                    "D"
                  : "\x1b"
                    "M";
    out += "\x1b[r";
    st.attr = -1;
    st.cursorCol = st.cursorRow = -1;

    if (up) {
        std::memmove(st.shown + top * kRowBytes, st.shown + (top + best) * kRowBytes,
                     (height - best) * kRowBytes);
        std::memmove(st.stale + top * kScreenCols, st.stale + (top + best) * kScreenCols,
                     (height - best) * kScreenCols);
        std::memset(st.stale + (bottom - best + 1) * kScreenCols, 1, best * kScreenCols);
    } else {
        std::memmove(st.shown + (top + best) * kRowBytes, st.shown + top * kRowBytes,
                     (height - best) * kRowBytes);
        std::memmove(st.stale + (top + best) * kScreenCols, st.stale + top * kScreenCols,
                     (height - best) * kScreenCols);
        std::memset(st.stale + top * kScreenCols, 1, best * kScreenCols);
    }
}

void Notice(RenderState& st, std::string& out) {
    out += kHomeAndClear;
    std::string text = "quorel needs an 80x25 window (now ";
    AppendNumber(text, st.cols);
    text += 'x';
    AppendNumber(text, st.rows);
    text += ')';
    if (st.cols > 0 && text.size() > static_cast<size_t>(st.cols)) text.resize(st.cols);
    out += text;
    st.noticeShown = true;
    st.valid = false;
    st.attr = -1;
    st.cursorCol = st.cursorRow = -1;
    st.hints.clear();
}
}  // namespace

void SetWindowSize(RenderState& st, int cols, int rows) {
    if (cols == st.cols && rows == st.rows) return;
    st.cols = cols;
    st.rows = rows;
    st.valid = false;
    st.noticeShown = false;
}

void InvalidateFrame(RenderState& st) {
    st.valid = false;
    st.noticeShown = false;
}

void NoteScroll(RenderState& st, uint8_t function, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) {
    constexpr size_t kMaxHints = 8;
    if (st.hints.size() < kMaxHints) st.hints.push_back({function, top, left, bottom, right});
}

std::string RenderFrame(RenderState& st, const uint8_t* video, int pointerCol, int pointerRow,
                        size_t maxBytes) {
    std::string out;
    out.reserve(kFrameReserve);
    st.unfinished = false;
    if (st.cols < kScreenCols || st.rows < kScreenRows) {
        if (st.noticeShown) return out;
        Notice(st, out);
        return Bracketed(st, out);
    }
    if (!st.valid) {
        out += kHomeAndClear;
        std::memset(st.stale, 1, sizeof st.stale);
        st.attr = -1;
        st.cursorCol = st.cursorRow = 0;
        st.valid = true;
        st.noticeShown = false;
        st.hints.clear();
    }
    for (const auto& h : st.hints) ApplyScroll(st, video, h, out);
    st.hints.clear();

    uint8_t want[kVideoBytes];
    std::memcpy(want, video, kVideoBytes);
    if (pointerCol >= 0 && pointerCol < kScreenCols && pointerRow >= 0 &&
        pointerRow < kScreenRows) {
        uint8_t& a = want[pointerRow * kRowBytes + pointerCol * kCellBytes + 1];
        a = static_cast<uint8_t>((a & 0x77) ^ 0x77);
    }

    const Glyph* glyphs = Glyphs();
    auto put = [&](int cell) {
        const uint8_t ch = want[cell * 2], attr = want[cell * 2 + 1];
        // The common cell, in the attribute of the one before and in ASCII,
        // costs no call: a whole screen is 2000 of them.
        if (st.attr != attr) {
            AppendAttrChange(out, static_cast<uint8_t>(st.attr), st.attr >= 0, attr, st.trueColour);
            st.attr = attr;
        }
        if (glyphs[ch].length == 1)
            out += glyphs[ch].bytes[0];
        else
            out.append(glyphs[ch].bytes, glyphs[ch].length);
        st.shown[cell * 2] = ch;
        st.shown[cell * 2 + 1] = attr;
        st.stale[cell] = false;
        // At the last column the cursor may stay put or wait to wrap.
        st.cursorCol = (st.cursorCol + 1 < kScreenCols) ? st.cursorCol + 1 : -1;
    };

    for (int row = 0; row < kScreenRows && !st.unfinished; ++row) {
        for (int col = 0; col < kScreenCols; ++col) {
            const int cell = row * kScreenCols + col;
            if (!st.stale[cell] && st.shown[cell * 2] == want[cell * 2] &&
                st.shown[cell * 2 + 1] == want[cell * 2 + 1])
                continue;
            if (out.size() >= maxBytes) {
                st.unfinished = true;
                break;
            }
            if (st.cursorRow == row && st.cursorCol == col) {
                // already there
            } else if (st.cursorRow == row && st.cursorCol >= 0 && st.cursorCol < col) {
                const int gap = col - st.cursorCol;
                const int jump = gap == 1 ? 3 : 3 + Digits(gap);
                int rewrite = 0;
                for (int c = st.cursorCol; c < col && rewrite <= jump; ++c) {
                    const int g = row * kScreenCols + c;
                    rewrite += (want[g * 2 + 1] == st.attr) ? glyphs[want[g * 2]].length : jump + 1;
                }
                if (rewrite <= jump) {
                    while (st.cursorCol < col) put(row * kScreenCols + st.cursorCol);
                } else {
                    out += "\x1b[";
                    if (gap > 1) AppendNumber(out, gap);
                    out += 'C';
                    st.cursorCol = col;
                }
            } else if (col == 0 && st.cursorRow >= 0 && st.cursorRow + 1 == row) {
                out += "\r\n";
            } else {
                AppendCup(out, col, row);
            }
            st.cursorRow = row;
            st.cursorCol = col;
            put(cell);
        }
    }
    if (out.empty()) return out;
    return Bracketed(st, out);
}
