// The module catalogue: the record handlers that turn each module's THEADR,
// PUBDEF, EXTDEF and MODEND records into one OBJ record of the table obj.
#include "scan/catalog.h"

#include <cstdio>
#include <cstring>

#include "pc/conout.h"
#include "pc/heap.h"
#include "pc/pc.h"
#include "scan/library.h"
#include "scan/libreader.h"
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
// Aligned and 16 bytes long, as a name's heap block is (scan/catalog.h).
alignas(16) constexpr char kNoPublic[] = "No PUBLIC names";
alignas(16) constexpr char kNoExtern[] = "No EXTERN names";
static_assert(sizeof kNoPublic == 16 && sizeof kNoExtern == 16);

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

// The name that ReadName left in textBuf, in a heap block of its exact
// length; nullptr when none is left. ReadName keeps the length, which
// saves a strlen per name. A name has at most 64 characters, and both
// textBuf and the reader's buffer have room for the heap's 16-byte copy
// steps past them.
inline char* CopyText() {
    static_assert(kNameKept <= sizeof textBuf && kNameKept <= libreader::kPad);
    return FarCopyText(NameSource(), nameLength);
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

// Moves the names of one kind into an exact-size list of the module; the
// placeholder stands in for none. Returns nullptr when the list cannot be had.
const char** CloseList(const char** names, uint16_t& count, const char* placeholder,
                       uint16_t& total, const char* overflow) {
    if (count == 0) {
        names[0] = placeholder;
        count = 1;
    }
    const char** list = static_cast<const char**>(FarMallocInline(count * uint32_t{sizeof(char*)}));
    if (list == nullptr) return nullptr;
    std::memcpy(list, names, count * sizeof(char*));
    // The total wraps at most once for one list (count is at most 1024).
    if (uint32_t{total} + count > 0xFFFF) ConText(overflow);
    total = static_cast<uint16_t>(total + count);
    return list;
}
}  // namespace

void NewObj() {
    currentObj = nullptr;  // a module still open is dropped
    if (objCount == objMax) {
        LeaveOut("Too more .obj in this library.");
        return;
    }
    OBJ* o = static_cast<OBJ*>(FarMallocInline(sizeof(OBJ)));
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

namespace {
// An entry whose bytes the reader's buffer holds in full is read in place,
// without a call per field: at most 64 name characters are kept, so
// kEntryInBuffer bytes (and a public's 2 offset bytes) hold any entry's kept name, its
// other fields and textBuf's fixed-size copy. A read that came up short
// leaves no bytes in the buffer until the next seek, so such an entry cannot
// meet the end of the file. Other entries go field by field. Only the last
// name read in place is put into textBuf (before the field-by-field path,
// a message or the end of the record): it is what ReadName would have left
// there, and the buffer still holds it then.
constexpr std::ptrdiff_t kEntryInBuffer = 1 + kNameKept + 2;  // + type index

// ReadName's work on an entry in the buffer at p: the name into textBuf and
// nameLength, as ReadName leaves them.
inline void NameInPlace(const unsigned char* p) {
    const unsigned length = p[0];
    std::memcpy(textBuf, p + 1, kNameKept);
    textBuf[length] = 0;
    nameLength = static_cast<uint16_t>(length);
}

// The bytes of an index field at p, which the buffer holds.
inline unsigned IndexBytes(const unsigned char* p) {
    return (p[0] & 0x80) != 0 ? 2 : 1;
}

// Stores one name of the current module in `names`: the 1025th name ends the
// program, and so does a copy that cannot be had. `inPlace` is the entry last
// read in place, whose name textBuf must hold before any message.
inline void StoreName(const char** names, uint16_t& count, const char* name, unsigned length,
                      const unsigned char* inPlace, const char* kind, const char* noMemory) {
    if (count == kNameLimit) {
        if (inPlace != nullptr) NameInPlace(inPlace);
        ConPrintf("OBJ contain more than %u %s's\n", unsigned{kNameLimit}, kind);
        ProgramExit(1);
    }
    const char* copy = FarCopyText(name, length);
    if (copy == nullptr) {
        if (inPlace != nullptr) NameInPlace(inPlace);
        ConText(noMemory);
        ProgramExit(1);
    }
    names[count++] = copy;
}
}  // namespace

namespace {
// The entries of a PUBDEF or EXTDEF, up to the stop rule: a name, `offsetBytes`
// bytes (a public's offset; none for an external) and a type index each,
// stored in `names`. `unread` counts the record's bytes still to read.
void ReadEntries(long unread, unsigned offsetBytes, const char** names, uint16_t& count,
                 const char* kind, const char* noMemory) {
    const std::ptrdiff_t inBuffer = kEntryInBuffer + offsetBytes;
    const unsigned char* inPlace = nullptr;  // the last entry read in place
    while (unread > 2) {
        const unsigned char* p = libreader::cur;
        const char* name;
        unsigned length;
        if (libreader::end - p >= inBuffer && p[0] <= kNameKept) {
            inPlace = p;
            length = p[0];
            name = reinterpret_cast<const char*>(p + 1);
            const unsigned fields = 1 + length + offsetBytes;
            const unsigned taken = fields + IndexBytes(p + fields);
            libreader::cur = p + taken;
            unread -= taken;
        } else {
            if (inPlace != nullptr) NameInPlace(inPlace);
            inPlace = nullptr;
            unread -= ReadName();
            if (offsetBytes != 0) {
                SkipBytes(offsetBytes);  // a public's offset
                unread -= offsetBytes;
            }
            unread -= ReadIndex();  // type
            // An entry that the end of the file cuts short is no name.
            if (LibEof()) return;
            name = NameSource();
            length = nameLength;
        }
        StoreName(names, count, name, length, inPlace, kind, noMemory);
    }
    if (inPlace != nullptr) NameInPlace(inPlace);
}
}  // namespace

void ReadPublics() {
    if (currentObj == nullptr) return;
    long unread = recLength;
    unread -= ReadIndex();  // group
    uint16_t segment = 0;
    unread -= ReadIndex(&segment);
    if (segment == 0) {
        SkipBytes(2);  // frame number
        unread -= 2;
    }
    ReadEntries(unread, 2, PubName, currentObj->pubCount, "PUBLIC", "PubName not farmalloc()ed\n");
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
    o.pubList = CloseList(PubName, o.pubCount, kNoPublic, pubTotal, "Public counter overflow\n");
    if (o.pubList == nullptr) {
        ConText("No memory for PUBLIC list\n");
        ModuleLine(o);
        ProgramExit(1);
    }
    if (showExtern) {
        o.extList =
            CloseList(ExtName, o.extCount, kNoExtern, extTotal, "Extern counter overflow\n");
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
