// The record scanner: walks the library's records once, keeps in step across
// the zero fill between modules, and hands each record to the catalogue.
#include "scan/scanner.h"

#include <cstdio>
#include <cstring>

#include "pc/conout.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/libreader.h"

uint8_t recType = 0;
uint16_t recLength = 0;
uint32_t recPos = 0;
uint32_t dictOffset = 0;
char textBuf[200];
uint16_t nameLength = 0;
uint8_t ignoreChosen = 0;
const unsigned char* nameBytes = nullptr;
long nameBase = 0;

void ResetScanner() {
    recType = 0;
    recLength = 0;
    recPos = 0;
    dictOffset = 0;
    std::memset(textBuf, 0, sizeof textBuf);
    ignoreChosen = 0;
}

namespace {
// The 3-byte record header at the stream's position; false on a short read.
bool ReadHeader() {
    unsigned char copy[3];
    const unsigned char* header = LibSpan(3);
    if (header == nullptr) {
        if (LibRead(copy, 3) != 3) return false;
        header = copy;
    }
    recType = header[0];
    recLength = static_cast<uint16_t>(header[1] | (header[2] << 8));
    return true;
}

void ReadDictOffset() {
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (LibRead(bytes, 4) != 4) return;
    dictOffset = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
}
}  // namespace

namespace {
// The record handler for each type; the other types are stepped over.
inline void Dispatch(uint8_t type) {
    switch (type) {
        case 0x80:
            NewObj();
            break;
        case 0x8A:
            EndObj();
            break;
        case 0x8C:
            if (showExtern) ReadExterns();
            break;
        case 0x90:
            ReadPublics();
            break;
        case 0xF0:
            ReadDictOffset();
            break;
        default:  // LHEADR, COMENT, LNAMES, SEGDEF, ..., 0x8B, 0x91, library end
            break;
    }
}

// Moves to `pos` and reads the record header there; false on a short read.
// Mostly the buffer holds the header: then it is read in place.
inline bool HeaderAt(uint32_t pos) {
    using namespace libreader;
    const long at = static_cast<long>(pos) - base;
    if (at >= 0 && (end - buffer) - at >= 3) {
        const unsigned char* header = buffer + at;
        cur = header + 3;
        atEof = false;
        recType = header[0];
        recLength = static_cast<uint16_t>(header[1] | (header[2] << 8));
        return true;
    }
    LibSeek(static_cast<long>(pos));
    return ReadHeader();
}
}  // namespace

void DispatchRecord(uint8_t type) {
    Dispatch(type);
}

void ScanLibrary() {
    // The library is read through the scan's own buffer (scan/libreader.h),
    // so a record's seek and header read cost no library call.
    recPos = static_cast<uint32_t>(LibAttach());
    while (recPos < libLength) {
        if (!HeaderAt(recPos)) return;
        if (recType == 0 && recLength == 0) {
            recPos = (recPos + 16) & ~uint32_t{15};  // fill: on to the next multiple of 16
        } else {
            for (;;) {
                if (debugTrace)
                    ConPrintf("%08lX %02X %04X\n", static_cast<unsigned long>(recPos),
                              static_cast<unsigned>(recType), static_cast<unsigned>(recLength));
                Dispatch(recType);
                if (recType == 0xF1) return;
                recPos = recPos + 3 + recLength;
                if (recType != 0x8A && recType != 0xF0) break;
                // After a module or the header: a record right here, or the
                // fill up to the next multiple of 16.
                if (!HeaderAt(recPos)) return;
                if (recType != 0 && recLength != 0) continue;
                recPos = (recPos + 15) & ~uint32_t{15};
                break;
            }
        }
    }
    LibSeek(static_cast<long>(recPos));
}

// A name near the end of the buffer or longer than the part kept.
uint16_t ReadNameSlow() {
    nameBytes = nullptr;
    const int length = LibGetc();
    if (length == EOF) {
        textBuf[0] = 0;
        nameLength = 0;
        return 1;
    }
    const unsigned kept = static_cast<unsigned>(length) < kNameKept ? length : kNameKept;
    // Mostly the buffer holds the longest name kept: then a copy of fixed
    // size, with no library call, and the zero byte cuts it to the name.
    // A name that the end of the file cuts short keeps what could be read.
    std::size_t got = kept;
    if (const unsigned char* bytes = LibPeek(kNameKept)) {
        std::memcpy(textBuf, bytes, kNameKept);
        LibAdvance(kept);
    } else {
        got = LibRead(textBuf, kept);
    }
    textBuf[got] = 0;
    nameLength = static_cast<uint16_t>(got);
    if (static_cast<unsigned>(length) > kNameKept)
        LibSeek(LibTell() + (length - static_cast<long>(kNameKept)));
    return static_cast<uint16_t>(1 + length);
}

void AskIgnore(const char* message) {
    for (;;) {
        ConPrintf("\n%s (I)gnore or (E)xit ?", message);
        std::fflush(stdout);
        const int answer = std::fgetc(stdin);
        // No answer can come at the end of the input: leave as with E.
        if (answer == EOF || answer == 'E' || answer == 'e') ProgramExit(1);
        if (answer == 'I' || answer == 'i') {
            ignoreChosen = 1;
            return;
        }
    }
}
