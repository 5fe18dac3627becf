// The module catalogue: the record handlers that turn each module's THEADR,
// PUBDEF, EXTDEF and MODEND records (PUBDEF and MODEND in their 16-bit and
// 32-bit forms) into one OBJ record of the table obj.
#include "scan/catalog.h"

#include <cstdio>
#include <cstring>

#include "pc/conout.h"
#include "pc/pc.h"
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

// textBuf in a heap block of its exact length; nullptr when none is left.
char* CopyText() {
    const std::size_t size = std::strlen(textBuf) + 1;
    char* copy = static_cast<char*>(FarMalloc(static_cast<uint32_t>(size)));
    if (copy != nullptr) std::memcpy(copy, textBuf, size);
    return copy;
}

// The question for a module that cannot be stored, unless I was answered
// before; returns only when the module is to be left out.
void LeaveOut(const char* message) {
    if (!ignoreChosen) AskIgnore(message);
}

void ModuleLine(const OBJ& o) {
    ConText("module '");
    ConName(o.name);
    ConText("'\n");
}

// The entries of a PUBDEF or EXTDEF up to the stop rule: each a name,
// `offsetBytes` bytes (a public's offset; none for an external) and a type
// index. Each name is copied into `names` at `count`; the 1025th name ends
// the program, and so does a copy that cannot be had. `unread` counts the
// record's bytes still to read.
void ReadEntries(long unread, long offsetBytes, const char** names, uint16_t& count,
                 const char* kind, const char* noMemory) {
    while (unread > 2) {
        unread -= ReadName();
        if (offsetBytes != 0) {
            SkipBytes(offsetBytes);
            unread -= offsetBytes;
        }
        unread -= ReadIndex();  // type
        // An entry that the end of the file cuts short is no name.
        if (LibEof()) return;
        if (count == kNameLimit) {
            ConPrintf("OBJ contain more than %u %s's\n", unsigned{kNameLimit}, kind);
            ProgramExit(1);
        }
        const char* copy = CopyText();
        if (copy == nullptr) {
            ConText(noMemory);
            ProgramExit(1);
        }
        names[count++] = copy;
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
    const char** list = static_cast<const char**>(FarMalloc(count * uint32_t{sizeof(char*)}));
    if (list == nullptr) return nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        list[i] = names[i];
        if (++total == 0) ConText(overflow);
    }
    return list;
}
}  // namespace

void NewObj() {
    currentObj = nullptr;  // a module still open is dropped
    if (objCount == objMax) {
        LeaveOut("Too more .obj in this library.");
        return;
    }
    OBJ* o = static_cast<OBJ*>(FarMalloc(sizeof(OBJ)));
    if (o == nullptr) {
        LeaveOut("No memory for next .obj.");
        return;
    }
    ReadName();
    *o = OBJ{recPos, nullptr, 0, nullptr, 0, 0, nullptr, 0};
    o->name = CopyText();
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
        ConText("No memory for PUBLIC list\n");
        ModuleLine(o);
        ProgramExit(1);
    }
    if (showExtern) {
        o.extList =
            CloseList(ExtName, o.extCount, kNoExternNames, extTotal, "Extern counter overflow\n");
        if (o.extList == nullptr) {
            ConPrintf("No memory for EXTERN list (total %u)\n", unsigned{o.extCount});
            ConPrintf("file offset %lu\n", static_cast<unsigned long>(recPos));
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
