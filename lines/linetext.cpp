// The text of one line of the list, and its painting on a row of the window.
#include "lines/linetext.h"

#include <cstdio>

#include "screen/screen.h"

uint8_t paintRow = 0;
uint8_t showDetail = 0;
uint16_t showClass = 0;

void ResetLineText() {
    paintRow = 0;
    showDetail = 0;
    showClass = 0;
}

using namespace linetext;

std::array<uint16_t, 256> linetext::keyTable{};
uint64_t linetext::keyWord = 0;
uint64_t linetext::otherKeyWord = 0;
bool linetext::keyNone = true;

namespace {

// Copies text to out + at, keeping room for the final zero in textBuf's
// 200 bytes; returns the position after it.
size_t Put(char* out, size_t at, const char* text) {
    for (; *text != 0 && at + 1 < sizeof textBuf; ++text) out[at++] = *text;
    return at;
}

// The module's size in 16 bits: the low halves of its end and its offset.
uint16_t ModuleSize(uint16_t m) {
    return static_cast<uint16_t>(static_cast<uint16_t>(ModuleEnd(m)) -
                                 static_cast<uint16_t>(obj[m]->offset));
}

}  // namespace

// The detail form's padding and size after a module name ending at `at`;
// returns the length. Kept out of line, away from the name lines' path.
size_t linetext::PutSize(char* out, size_t at, uint16_t m) {
    while (at < kDetailWidth) out[at++] = ' ';
    char size[8];
    std::snprintf(size, sizeof size, " %5u", static_cast<unsigned>(ModuleSize(m)));
    at = Put(out, at, size);  // blanks and digits: nothing to upper-case
    out[at] = 0;
    return at;
}

void FormatLine(uint32_t n) {
    bool unused = false;
    Format<Copy::Plain>(n, unused);
}

size_t FormatLineUpper(uint32_t n) {
    bool unused = false;
    return Format<Copy::Upper>(n, unused);
}

void SetFindKey(char key) {
    unsigned found[2] = {0, 0}, count = 0;
    for (unsigned c = 0; c < 256; ++c) {
        const bool isKey = kUpper[c] == static_cast<unsigned char>(key);
        keyTable[c] = static_cast<uint16_t>(kUpper[c] | (c == 0 || isKey ? 0x100 : 0));
        if (isKey && c != 0 && count < 2) found[count++] = c;
    }
    // At most two bytes upper-case to one: the capital and its small letter.
    keyNone = count == 0;
    keyWord = 0x0101010101010101u * found[0];
    otherKeyWord = 0x0101010101010101u * (count == 2 ? found[1] : found[0]);
}

void PaintLine() {
    FillCells(listLeft - 1, paintRow, AttrNormal, listRight - listLeft + 1, ' ');
    PutField(listLeft, paintRow, AttrNormal, static_cast<uint16_t>(std::strlen(textBuf)), textBuf);
}
