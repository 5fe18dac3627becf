// The OMF record types, by their names in the OMF standard: what the scanner
// tells apart and what the fixture writer (tools/omf) builds.
#pragma once

#include <cstdint>

namespace omf {
inline constexpr uint8_t kTheadr = 0x80;     // module header
inline constexpr uint8_t kComent = 0x88;     // comment
inline constexpr uint8_t kModend = 0x8A;     // module end, 16-bit form
inline constexpr uint8_t kModend32 = 0x8B;   // module end, 32-bit form
inline constexpr uint8_t kExtdef = 0x8C;     // external names
inline constexpr uint8_t kPubdef = 0x90;     // public names, 16-bit form
inline constexpr uint8_t kPubdef32 = 0x91;   // public names, 32-bit form
inline constexpr uint8_t kLnames = 0x96;     // list of names
inline constexpr uint8_t kSegdef = 0x98;     // segment definition
inline constexpr uint8_t kLedata = 0xA0;     // data
inline constexpr uint8_t kComdef = 0xB0;     // communal names
inline constexpr uint8_t kCextdef = 0xBC;    // external names of COMDATs, through LNAMES
inline constexpr uint8_t kComdat = 0xC2;     // initialized communal data, 16-bit form
inline constexpr uint8_t kComdat32 = 0xC3;   // initialized communal data, 32-bit form
inline constexpr uint8_t kAlias = 0xC6;      // alias definitions
inline constexpr uint8_t kLlnames = 0xCA;    // list of names, local ones
inline constexpr uint8_t kLibHeader = 0xF0;  // library header
inline constexpr uint8_t kLibEnd = 0xF1;     // library end

// Borland's extended dictionary, a record after the dictionary.
inline constexpr uint8_t kExtendedDictionary = 0xF2;

// Whether a file whose first record has this type is OMF: a library begins
// with its header, an object file with its THEADR.
inline constexpr bool BeginsOmf(uint8_t firstType) {
    return firstType == kLibHeader || firstType == kTheadr;
}
// Whether a byte is the type of an OMF record: the types run from RHEADR
// (0x6E) to VENDEXT (0xCE, 0xCF its 32-bit slot), then the library header
// and end.
inline constexpr bool IsRecordType(uint8_t type) {
    return (type >= 0x6E && type <= 0xCF) || type == kLibHeader || type == kLibEnd;
}
}  // namespace omf
