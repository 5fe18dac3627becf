// The line list: module lines, each followed by the names it has unfolded.
#include "lines/linelist.h"

#include "pc/pc.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"

LineEntry LineList[kLineListSize];
uint32_t lineCount = 0;
uint8_t allPublics = 0;
uint8_t allExterns = 0;
uint8_t linesLeftOut = 0;

void ResetLineList() {
    lineCount = 0;
    allPublics = 0;
    allExterns = 0;
    linesLeftOut = 0;
}

namespace {

// The list that all-publics makes must fit: module lines plus all public
// entries, compared as the catalogue keeps them, in 16 bits.
bool CapacityFails() {
    const uint16_t limit = kLineListSize;
    if (pubTotal >= limit || objCount >= limit) return true;
    return static_cast<uint16_t>(pubTotal + objCount) >= limit;
}

// Appends module m's line and then the names its flags unfold. External names
// (and publics past a wrapped pubTotal) are not in the capacity test, so the
// names must also leave room for every module line still to come; when they
// do not, the module is folded, and its flags say so.
void ListModule(uint16_t m) {
    OBJ& o = *obj[m];
    LineList[lineCount++] = LineEntry{0, m};

    uint16_t kind = 0;
    uint16_t count = 0;
    if (o.pubShown == 1) {
        kind = 0x8000;
        count = o.pubCount;
    } else if (o.extShown == 1) {
        kind = 0x4000;
        count = o.extCount;
    }
    const uint32_t room = kLineListSize - lineCount - (objCount - 1u - m);
    if (count > room) {
        o.pubShown = 0;
        o.extShown = 0;
        linesLeftOut = 1;
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        LineList[lineCount++] = LineEntry{static_cast<uint16_t>(kind + i), m};
}

}  // namespace

void BuildLines() {
    if (CapacityFails()) {
        MessageText("Too many lines for view\n");
        ProgramExit(1);
    }
    lineCount = 0;
    linesLeftOut = 0;
    for (uint16_t m = 0; m < objCount; ++m) {
        OBJ& o = *obj[m];
        o.pubShown = allPublics ? 1 : 0;
        o.extShown = (!allPublics && allExterns) ? 1 : 0;
        ListModule(m);
    }
}

void RebuildLines() {
    if (CapacityFails()) return;
    lineCount = 0;
    linesLeftOut = 0;
    for (uint16_t m = 0; m < objCount; ++m) ListModule(m);
}
