// The module catalogue: the record handlers that turn each module's THEADR,
// PUBDEF, EXTDEF and MODEND records (PUBDEF and MODEND in their 16-bit and
// 32-bit forms) into one OBJ record of the table obj.
#include "scan/catalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "pc/text/messages.h"
#include "scan/library.h"
#include "scan/libreader.h"
#include "scan/omf_records.h"
#include "scan/scanner.h"

OBJ** obj = nullptr;
uint16_t objCount = 0;
uint16_t pubTotal = 0;
uint16_t extTotal = 0;
uint32_t objEnd = 0;
const char* PubName[kNameLimit];
const char* ExtName[kNameLimit];
OBJ* currentObj = nullptr;

void ResetCatalog() {
    obj = nullptr;
    objCount = 0;
    pubTotal = 0;
    extTotal = 0;
    objEnd = 0;
    currentObj = nullptr;
    std::memset(PubName, 0, sizeof PubName);
    std::memset(ExtName, 0, sizeof ExtName);
}

namespace {
constexpr long kPublicOffsetBytes = 2;    // the offset of a PUBDEF entry, 16-bit form
constexpr long kPublicOffsetBytes32 = 4;  // and of the 32-bit form

// An OMF index field: one byte, or two when the first has its high bit set.
// Returns the bytes consumed; the value goes to *value when asked for.
int ReadIndex(uint16_t* value = nullptr) {
    const int first = LibGetc();
    if (first == EOF || (first & 0x80) == 0) {
        if (value != nullptr) *value = first == EOF ? 0 : static_cast<uint16_t>(first);
        return 1;
    }
    const int second = LibGetc();
    if (value != nullptr)
        *value = static_cast<uint16_t>(((first & 0x7F) << 8) | (second == EOF ? 0 : second));
    return 2;
}

void SkipBytes(long count) {
    LibSeek(LibTell() + count);
}

// Copies the `length` bytes of a name (at most 64) in moves of 16, 8, 4, 2
// or 1 bytes, the last overlapping those before it: a few instructions where
// the compiler's own copy of a length it cannot see loops 8 bytes at a time.
__attribute__((always_inline)) inline void CopyShort(char* to, const char* from,
                                                     std::size_t length) {
    if (length >= 16) {
        for (std::size_t at = 0; at + 16 < length; at += 16) std::memcpy(to + at, from + at, 16);
        std::memcpy(to + length - 16, from + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

// `length` bytes and a zero in a heap block of their exact length; nullptr
// when none is left. The catalogue's blocks live as long as the program, so
// they are kept blocks, which cost a name no more than its bytes. Where
// `whole` says that kNameKept bytes may be read from `bytes` on, and the
// kept block has that room from the copy on, all of them go in one move of
// fixed size: those past the name lie behind its zero, in room that the next
// block takes.
__attribute__((always_inline)) inline char* CopyName(const void* bytes, std::size_t length,
                                                     bool whole = false) {
    char* copy = static_cast<char*>(FarMallocKept(static_cast<uint32_t>(length + 1), 1));
    if (copy == nullptr) return nullptr;
    if (whole && farKeptEnd - reinterpret_cast<uintptr_t>(copy) >= kNameKept)
        std::memcpy(copy, bytes, kNameKept);
    else
        CopyShort(copy, static_cast<const char*>(bytes), length);
    copy[length] = 0;
    return copy;
}

// The question for a module that cannot be stored, unless I was answered
// before; returns only when the module is to be left out.
void LeaveOut(const char* message) {
    if (!ignoreChosen) AskIgnore(message);
}

void ModuleLine(const OBJ& o) {
    MessageText("module '");
    MessageName(o.name);
    MessageText("'\n");
}

// One more name for `names` at `count`: the 1025th ends the program, and so
// does a copy that cannot be had.
__attribute__((always_inline)) inline void StoreName(const void* bytes, std::size_t length,
                                                     const char** names, uint16_t& count,
                                                     const char* kind, const char* noMemory,
                                                     bool whole = false) {
    if (count == kNameLimit) {
        MessagePrintf("OBJ contain more than %u %s's\n", unsigned{kNameLimit}, kind);
        ProgramExit(1);
    }
    const char* copy = CopyName(bytes, length, whole);
    if (copy == nullptr) {
        MessageText(noMemory);
        ProgramExit(1);
    }
    names[count++] = copy;
}

// The entries of ReadEntries where the block holds the `unread` bytes left
// of the record, from `body` on: each field read in place, with no call for
// it. Returns the bytes taken; it stops before an entry that would run past
// them (a damaged record), which the field reads then take on from. The last
// name is left in textBuf, as ReadName leaves it.
long ReadHeldEntries(const unsigned char* body, long unread, long offsetBytes, const char** names,
                     uint16_t& count, const char* kind, const char* noMemory) {
    long taken = 0;
    const unsigned char* lastName = nullptr;
    std::size_t lastKept = 0;
    const unsigned char* const heldEnd = libHeld + (libBlockEnd - libBlockPos);
    while (unread - taken > 2) {
        const unsigned char* entry = body + taken;
        const long left = unread - taken;
        const unsigned length = entry[0];
        long size = 1 + length + offsetBytes + 1;  // name, offset, one byte of the type index
        if (size > left) break;
        if ((entry[size - 1] & 0x80) != 0 && ++size > left) break;  // an index of two bytes
        const std::size_t kept = std::min<std::size_t>(length, kNameKept);
        const bool whole = entry + 1 + kNameKept <= heldEnd;
        StoreName(entry + 1, kept, names, count, kind, noMemory, whole);
        lastName = entry + 1;
        lastKept = kept;
        taken += size;
    }
    if (lastName != nullptr) {
        std::memcpy(textBuf, lastName, lastKept);
        textBuf[lastKept] = 0;
    }
    return taken;
}

// The entries of a PUBDEF or EXTDEF up to the stop rule: each a name,
// `offsetBytes` bytes (a public's offset; none for an external) and a type
// index. Each name is copied into `names` at `count`. `unread` counts the
// record's bytes still to read.
void ReadEntries(long unread, long offsetBytes, const char** names, uint16_t& count,
                 const char* kind, const char* noMemory) {
    if (unread > 2) {
        const long start = LibTell();
        if (const unsigned char* body = LibView(static_cast<std::size_t>(unread))) {
            const long taken =
                ReadHeldEntries(body, unread, offsetBytes, names, count, kind, noMemory);
            unread -= taken;
            LibSeek(start + taken);
        }
    }
    while (unread > 2) {
        const uint16_t took = ReadName();
        unread -= took;
        if (offsetBytes != 0) {
            SkipBytes(offsetBytes);
            unread -= offsetBytes;
        }
        unread -= ReadIndex();  // type
        // An entry that the end of the file cuts short is no name.
        if (LibEof()) return;
        // The name was read whole: its kept characters are in textBuf.
        StoreName(textBuf, std::min<std::size_t>(took - 1u, kNameKept), names, count, kind,
                  noMemory);
    }
}

// Moves the names of one kind into an exact-size list of the module; the
// placeholder stands in for none. Returns nullptr when the list cannot be had.
const char** CloseList(const char** names, uint16_t& count, const char* placeholder,
                       uint16_t& total, const char* overflow) {
    if (count == 0) {
        names[0] = placeholder;
        count = 1;
    }
    const char** list = static_cast<const char**>(
        FarMallocKept(count * uint32_t{sizeof(char*)}, alignof(const char*)));
    if (list == nullptr) return nullptr;
    std::memcpy(list, names, count * sizeof(char*));
    // The total wraps at most once here: a module holds at most 1024 names of
    // each kind.
    const uint32_t sum = uint32_t{total} + count;
    total = static_cast<uint16_t>(sum);
    if (sum > UINT16_MAX) MessageText(overflow);
    return list;
}
}  // namespace

void NewObj() {
    currentObj = nullptr;  // a module still open is dropped
    if (objCount == objMax) {
        LeaveOut("Too more .obj in this library.");
        return;
    }
    OBJ* o = static_cast<OBJ*>(FarMallocKept(sizeof(OBJ), alignof(OBJ)));
    if (o == nullptr) {
        LeaveOut("No memory for next .obj.");
        return;
    }
    ReadName();
    *o = OBJ{recPos, nullptr, 0, nullptr, 0, 0, nullptr, 0};
    o->name = CopyName(textBuf, std::strlen(textBuf));
    // No room for the name's copy either: the module cannot be kept, as
    // when its record could not be had.
    if (o->name == nullptr) {
        LeaveOut("No memory for next .obj.");
        return;
    }
    obj[objCount] = o;
    currentObj = o;
}

void ReadPublics() {
    if (currentObj == nullptr) return;
    long unread = recLength;
    unread -= ReadIndex();  // group
    uint16_t segment = 0;
    unread -= ReadIndex(&segment);
    if (segment == 0) {
        SkipBytes(2);  // frame number, 16-bit in both forms
        unread -= 2;
    }
    const long offsetBytes = recType == omf::kPubdef32 ? kPublicOffsetBytes32 : kPublicOffsetBytes;
    ReadEntries(unread, offsetBytes, PubName, currentObj->pubCount, "PUBLIC",
                "PubName not farmalloc()ed\n");
}

void ReadExterns() {
    if (!showExtern || currentObj == nullptr) return;
    ReadEntries(recLength, 0, ExtName, currentObj->extCount, "EXTERN",
                "ExtName not farmalloc()ed\n");
}

void EndObj() {
    if (currentObj == nullptr) return;
    OBJ& o = *currentObj;
    objEnd = recPos + 3 + recLength;
    o.pubList =
        CloseList(PubName, o.pubCount, kNoPublicNames, pubTotal, "Public counter overflow\n");
    if (o.pubList == nullptr) {
        MessageText("No memory for PUBLIC list\n");
        ModuleLine(o);
        ProgramExit(1);
    }
    if (showExtern) {
        o.extList =
            CloseList(ExtName, o.extCount, kNoExternNames, extTotal, "Extern counter overflow\n");
        if (o.extList == nullptr) {
            MessagePrintf("No memory for EXTERN list (total %u)\n", unsigned{o.extCount});
            MessagePrintf("file offset %lu\n", static_cast<unsigned long>(recPos));
            ModuleLine(o);
            ProgramExit(1);
        }
    }
    ++objCount;
    currentObj = nullptr;
}

uint32_t ModuleEnd(uint16_t m) {
    return m + 1u < objCount ? obj[m + 1]->offset : objEnd;
}
