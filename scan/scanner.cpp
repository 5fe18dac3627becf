// The record scanner: walks the library's records once, keeps in step across
// the zero fill between modules, and hands each record to the catalogue.
#include "scan/scanner.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "pc/text/messages.h"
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

namespace {
uint32_t pageSize = 0;    // the library header's record size; 0 in a plain object file
bool moduleOpen = false;  // a module's header was met and its end not yet
}  // namespace

void ResetScanner() {
    recType = 0;
    recLength = 0;
    recPos = 0;
    dictOffset = 0;
    std::memset(textBuf, 0, sizeof textBuf);
    ignoreChosen = 0;
    pageSize = 0;
    moduleOpen = false;
}

namespace {
// The 3-byte record header at the stream's position; false on a short read.
bool ReadHeader() {
    const unsigned char* bytes = LibView(omf::kHeaderSize);
    if (bytes == nullptr) return false;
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

// The two upper-case hexadecimal digits of each byte value.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[b] = {"0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 15]};
    return pairs;
}();

// The `bytes` low bytes of `value` as hexadecimal digits at `out`, the
// highest first; returns their end.
char* PutHex(char* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        std::memcpy(out + 2 * i, kHexPairs[value & 0xFF].data(), 2);
        value >>= 8;
    }
    return out + 2 * bytes;
}

// The record's trace line, "%08lX %02X %04X\n" with its offset, type and
// length, formatted in place in the text the console holds back until it
// writes something else: a library has thousands of records.
void TraceRecord() {
    static_assert(kHeldPiece >= 17);
    char* const line = MessageHeldRoom();
    char* end = PutHex(line, recPos, 4);
    *end++ = ' ';
    end = PutHex(end, recType, 1);
    *end++ = ' ';
    end = PutHex(end, recLength, 2);
    *end++ = '\n';
    MessageHeldTake(static_cast<std::size_t>(end - line));
}

// The records after which the fill up to the next multiple of 16 may follow:
// a module's end, in either form, and the library header.
bool FillMayFollow(uint8_t type) {
    return type == omf::kModend || type == omf::kModend32 || type == omf::kLibHeader;
}

// A module header that a module of a library holds: in a library every
// module begins on a page, so a header inside a page while a module is open
// is one of its records (Borland's debug information names include files
// so). A header on a page begins a new module, also after one without its end.
bool HeaderOfOpenModule() {
    return moduleOpen && pageSize != 0 && recPos % pageSize != 0;
}
}  // namespace

void DispatchRecord(uint8_t type) {
    switch (type) {
        case omf::kTheadr:
            if (HeaderOfOpenModule()) break;
            moduleOpen = true;
            NewObj();
            break;
        case omf::kModend:
        case omf::kModend32:
            moduleOpen = false;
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
            pageSize = 3u + recLength;
            ReadDictOffset();
            break;
        default:  // LHEADR, COMENT, LNAMES, SEGDEF, LEDATA, FIXUPP, ..., library end
            break;
    }
}

namespace {
// The scan loop; the trace lines it leaves held go out after it.
void ScanRecords() {
    LibAttach();
    recPos = static_cast<uint32_t>(LibTell());
    while (recPos < libLength) {
        LibSeek(static_cast<long>(recPos));
        if (!ReadHeader()) return;
        if (recType == 0 && recLength == 0) {
            recPos = (recPos + 16) & ~uint32_t{15};  // fill: on to the next multiple of 16
        } else {
            for (;;) {
                if (debugTrace) TraceRecord();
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
}  // namespace

void ScanLibrary() {
    ScanRecords();
    LibDetach();
    MessagesFlushHeld();
}

uint16_t ReadName() {
    const int length = LibGetc();
    if (length == EOF) {
        textBuf[0] = 0;
        return 1;
    }
    const unsigned kept = static_cast<unsigned>(length) < kNameKept ? length : kNameKept;
    // The whole name where the block holds it: one copy, and the position
    // already past the characters not kept. Where the block holds 64 bytes
    // from the name on, all 64 go at once, a copy of fixed size; those past
    // the name's end lie behind its zero.
    const bool blockHoldsAll = LibHolds(kNameKept);
    if (const unsigned char* name = LibView(static_cast<unsigned>(length))) {
        if (blockHoldsAll)
            std::memcpy(textBuf, name, kNameKept);
        else
            std::memcpy(textBuf, name, kept);
        textBuf[kept] = 0;
        return static_cast<uint16_t>(1 + length);
    }
    // A name that the end of the file cuts short keeps what could be read.
    const std::size_t got = LibRead(textBuf, kept);
    textBuf[got] = 0;
    if (static_cast<unsigned>(length) > kNameKept)
        LibSeek(LibTell() + (length - static_cast<long>(kNameKept)));
    return static_cast<uint16_t>(1 + length);
}

void AskIgnore(const char* message) {
    for (;;) {
        MessagePrintf("\n%s (I)gnore or (E)xit ?", message);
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
