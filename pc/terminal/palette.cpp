// PC attributes to SGR. The PC numbers its colours blue = 1, green = 2,
// red = 4; ANSI numbers them red = 1, green = 2, blue = 4, so bits 0 and 2
// swap. Bit 3 of the foreground is intensity (the bright colours 90-97),
// bits 4-6 the background, bit 7 blink.
#include "pc/terminal/palette.h"

#include <cstdio>

namespace {
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int AnsiIndex(uint8_t pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void AppendColour(std::string& out, bool background, uint8_t colour, bool trueColour) {
    char buf[24];
    if (trueColour) {
        const uint32_t rgb = kVga[colour];
        std::snprintf(buf, sizeof buf, "%d;2;%u;%u;%u", background ? 48 : 38, (rgb >> 16) & 0xFF,
                      (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else {
        const int base = background ? 40 : (colour & 8) ? 90 : 30;
        std::snprintf(buf, sizeof buf, "%d", base + AnsiIndex(colour & 7));
    }
    out += buf;
}
}  // namespace

void AppendAttrChange(std::string& out, uint8_t from, bool fromKnown, uint8_t to, bool trueColour) {
    if (fromKnown && from == to) return;
    // The reset goes alone: mlterm drops the background of an SGR that
    // starts 0;38;2;... (two bytes more, only where the attribute is unknown).
    if (!fromKnown) out += "\x1b[m";
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    const bool blinkWas = fromKnown ? (from & 0x80) != 0 : false;
    if (!fromKnown || (from & 0x0F) != (to & 0x0F)) {
        separate();
        AppendColour(out, false, to & 0x0F, trueColour);
    }
    if (!fromKnown || (from & 0x70) != (to & 0x70)) {
        separate();
        AppendColour(out, true, (to >> 4) & 7, trueColour);
    }
    if (blinkWas != ((to & 0x80) != 0)) {
        separate();
        out += (to & 0x80) ? "5" : "25";
    }
    out += 'm';
}
