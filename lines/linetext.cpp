// The text of one line of the list, and its painting on a row of the window.
#include "lines/linetext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lines/linelist.h"
#include "pc/text/codepage.h"
#include "scan/catalog.h"
#include "scan/scanner.h"
#include "screen/screen.h"

uint8_t paintRow = 0;
uint8_t showDetail = 0;
uint16_t showClass = 0;

void ResetLineText() {
    paintRow = 0;
    showDetail = 0;
    showClass = 0;
}

namespace {

constexpr Cp866 kPublicBranch(u8" ├─ ");
constexpr Cp866 kPublicLast(u8" └─ ");
constexpr Cp866 kExternBranch(u8" ├─> ");
constexpr Cp866 kExternLast(u8" └─> ");

constexpr uint16_t kDetailWidth = 32;  // the name column of the detail form

// Copies text into textBuf from position at, keeping room for the final zero;
// returns the position after it.
size_t Put(size_t at, const char* text) {
    const size_t length = std::min(std::strlen(text), sizeof textBuf - 1 - at);
    std::memcpy(textBuf + at, text, length);
    return at + length;
}

// A public name without its class prefix "@class@", unless classes are shown.
const char* PublicName(const char* name) {
    return showClass != 0 ? name : WithoutClass(name).data();
}

// The module's size in 16 bits: the low halves of its end and its offset.
uint16_t ModuleSize(uint16_t m) {
    return static_cast<uint16_t>(static_cast<uint16_t>(ModuleEnd(m)) -
                                 static_cast<uint16_t>(obj[m]->offset));
}

}  // namespace

std::string_view WithoutClass(std::string_view name) {
    if (name.empty() || name[0] != '@') return name;
    const std::size_t second = name.find('@', 1);
    return second != std::string_view::npos ? name.substr(second + 1) : name;
}

void FormatLine(uint32_t n) {
    FormatEntry(LineList[n - 1]);
}

const char* BranchText(Branch branch) {
    switch (branch) {
        case Branch::None:
            break;
        case Branch::Public:
            return kPublicBranch;
        case Branch::PublicLast:
            return kPublicLast;
        case Branch::Extern:
            return kExternBranch;
        case Branch::ExternLast:
            return kExternLast;
    }
    return "";
}

EntryText EntryParts(LineEntry e) {
    const OBJ& o = *obj[e.module];
    const uint16_t i = e.code & 0x0FFF;
    if (e.code & 0x8000)
        return {i + 1 == o.pubCount ? Branch::PublicLast : Branch::Public,
                PublicName(o.pubList[i])};
    if (e.code & 0x4000)
        return {i + 1 == o.extCount ? Branch::ExternLast : Branch::Extern, o.extList[i]};
    return {Branch::None, o.name};
}

void FormatEntry(LineEntry e) {
    const EntryText parts = EntryParts(e);
    size_t at = Put(Put(0, BranchText(parts.branch)), parts.name);
    if (parts.branch == Branch::None && showDetail != 0) {
        while (at < kDetailWidth) textBuf[at++] = ' ';
        char size[8];
        std::snprintf(size, sizeof size, " %5u", static_cast<unsigned>(ModuleSize(e.module)));
        at = Put(at, size);
    }
    textBuf[at] = 0;
}

void PaintLine() {
    FillCells(listLeft - 1, paintRow, AttrNormal, listRight - listLeft + 1, ' ');
    PutField(listLeft, paintRow, AttrNormal, static_cast<uint16_t>(std::strlen(textBuf)), textBuf);
}
