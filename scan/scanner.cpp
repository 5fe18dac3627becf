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
#include "scan/omf_records.h"
#include "scan/omfrecord.h"

uint8_t recType = 0;
uint16_t recLength = 0;
uint32_t recPos = 0;
uint32_t dictOffset = 0;
char textBuf[200];
uint8_t ignoreChosen = 0;

void ResetScanner() {
    recType = 0;
    recLength = 0;
    recPos = 0;
    dictOffset = 0;
    std::memset(textBuf, 0, sizeof textBuf);
    ignoreChosen = 0;
}

namespace {
constexpr unsigned kNameKept = 64;  // characters of a name that are kept

// The 3-byte record header at the stream's position; false on a short read.
bool ReadHeader() {
    unsigned char bytes[omf::kHeaderSize];
    if (LibRead(bytes, sizeof bytes) != sizeof bytes) return false;
    const omf::RecordHeader header = omf::DecodeHeader(bytes);
    recType = header.type;
    recLength = header.length;
    return true;
}

void ReadDictOffset() {
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (LibRead(bytes, 4) != 4) return;
    dictOffset = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
}

// The records after which the fill up to the next multiple of 16 may follow:
// a module's end, in either form, and the library header.
bool FillMayFollow(uint8_t type) {
    return type == omf::kModend || type == omf::kModend32 || type == omf::kLibHeader;
}
}  // namespace

void DispatchRecord(uint8_t type) {
    switch (type) {
        case omf::kTheadr:
            NewObj();
            break;
        case omf::kModend:
        case omf::kModend32:
            EndObj();
            break;
        case omf::kExtdef:
            if (showExtern) ReadExterns();
            break;
        case omf::kPubdef:
        case omf::kPubdef32:
            ReadPublics();
            break;
        case omf::kLibHeader:
            ReadDictOffset();
            break;
        default:  // LHEADR, COMENT, LNAMES, SEGDEF, LEDATA, FIXUPP, ..., library end
            break;
    }
}

void ScanLibrary() {
    LibAttach();
    recPos = static_cast<uint32_t>(LibTell());
    while (recPos < libLength) {
        LibSeek(static_cast<long>(recPos));
        if (!ReadHeader()) return;
        if (recType == 0 && recLength == 0) {
            recPos = (recPos + 16) & ~uint32_t{15};  // fill: on to the next multiple of 16
        } else {
            for (;;) {
                if (debugTrace)
                    ConPrintf("%08lX %02X %04X\n", static_cast<unsigned long>(recPos),
                              static_cast<unsigned>(recType), static_cast<unsigned>(recLength));
                DispatchRecord(recType);
                if (recType == omf::kLibEnd) return;
                recPos = recPos + 3 + recLength;
                if (!FillMayFollow(recType)) break;
                // After a module or the header: a record right here, or the
                // fill up to the next multiple of 16.
                LibSeek(static_cast<long>(recPos));
                if (!ReadHeader()) return;
                if (recType != 0 && recLength != 0) continue;
                recPos = (recPos + 15) & ~uint32_t{15};
                break;
            }
        }
    }
}

uint16_t ReadName() {
    const int length = LibGetc();
    if (length == EOF) {
        textBuf[0] = 0;
        return 1;
    }
    const unsigned kept = static_cast<unsigned>(length) < kNameKept ? length : kNameKept;
    // A name that the end of the file cuts short keeps what could be read.
    const std::size_t got = LibRead(textBuf, kept);
    textBuf[got] = 0;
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
