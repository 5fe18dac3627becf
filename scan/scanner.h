// The OMF record scanner and the services its record handlers share.
#pragma once

#include <cstdint>
#include <cstring>

#include "scan/libreader.h"

extern uint8_t recType;       // type of the record being handled
extern uint16_t recLength;    // its length field
extern uint32_t recPos;       // file offset of its type byte
extern uint32_t dictOffset;   // dictionary offset from the library header; 0 without one
extern char textBuf[200];     // names are read and lines formatted here
extern uint16_t nameLength;   // characters that ReadName left in textBuf
extern uint8_t ignoreChosen;  // the user answered I to the Ignore-or-Exit question
// Where the reader's buffer holds the characters of the name ReadName read
// last, while libreader::base is still nameBase; nullptr when it does not.
extern const unsigned char* nameBytes;
extern long nameBase;

// Puts this module's globals back to their values at program start.
void ResetScanner();

void ScanLibrary();
void DispatchRecord(uint8_t type);
// Reads a name (its length byte, then its characters) into textBuf, the
// first 64 characters kept and the rest skipped; sets nameLength and returns
// the bytes the name took in the record.
uint16_t ReadName();
uint16_t ReadNameSlow();

inline constexpr unsigned kNameKept = 64;

// Mostly the buffer holds the length byte and the longest name kept: then a
// copy of fixed size, with no call, and the zero byte cuts it to the name.
inline uint16_t ReadName() {
    using namespace libreader;
    if (end - cur > static_cast<std::ptrdiff_t>(kNameKept) && *cur <= kNameKept) {
        const unsigned length = *cur;
        nameBytes = cur + 1;
        nameBase = base;
        std::memcpy(textBuf, cur + 1, kNameKept);
        cur += 1 + length;
        textBuf[length] = 0;
        nameLength = static_cast<uint16_t>(length);
        return static_cast<uint16_t>(1 + length);
    }
    return ReadNameSlow();
}

// The last name read as ReadName left it in textBuf, its characters taken
// from the reader's buffer when it still holds them: a copy out of textBuf
// just after the stores into it would wait for them.
inline const char* NameSource() {
    if (nameBytes != nullptr && nameBase == libreader::base)
        return reinterpret_cast<const char*>(nameBytes);
    return textBuf;
}
void AskIgnore(const char* message);
