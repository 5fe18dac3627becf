// Builds Intel/Microsoft OMF object modules and libraries in memory, for test
// fixtures, the mklib generator and benchmarks. Bytes are kept in std::string
// (any byte value, zeros included), the form ReadFileBytes/WriteFileBytes use.
//
// Low level: Record() makes one record with its length and checksum; the
// other record helpers build the usual bodies. High level: BuildLibrary()
// lays out whole modules as a librarian would (header, modules on page
// boundaries with zero fill, library end record, hashed dictionary) and
// reports where every module landed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/omf_records.h"

namespace omf {

// Little-endian fields.
std::string Byte(uint8_t v);
std::string Word(uint16_t v);
std::string Dword(uint32_t v);
// OMF index: one byte below 0x80, else two bytes (high byte | 0x80, low byte).
// twoBytes forces the two-byte form for small values too.
std::string Index(uint16_t v, bool twoBytes = false);
// A name field: length byte and the characters (at most 255 are kept).
std::string Name(const std::string& s);

// One record: type, length (body + 1), body, checksum (all bytes sum to 0).
std::string Record(uint8_t type, const std::string& body);
// A record whose length field is given as is (for damaged or odd records):
// type, length, body; no checksum is added.
std::string RawRecord(uint8_t type, uint16_t length, const std::string& body);

std::string Theadr(const std::string& name);
std::string Coment(uint8_t commentClass, const std::string& text);
std::string Lnames(const std::vector<std::string>& names);
// 16-bit SEGDEF: paragraph aligned, public, with the given length and name,
// class and overlay indexes into the LNAMES list.
std::string Segdef(uint16_t length, uint16_t nameIndex, uint16_t classIndex,
                   uint16_t overlayIndex = 1);
std::string Ledata(uint16_t segment, uint16_t offset, const std::string& data);

struct Public {
    std::string name;
    uint32_t offset = 0;  // above 0xFFFF only in the 32-bit form
    uint16_t type = 0;
};
// PUBDEF 0x90 with 16-bit public offsets, or 0x91 with pubdef32 and 32-bit
// ones: group and segment index, a 16-bit frame number only when the segment
// index is 0 (in both forms), then the entries. wide writes every index
// (group, segment, type) in the two-byte form. Throws std::range_error for an
// offset that the 16-bit form cannot hold.
std::string Pubdef(const std::vector<Public>& names, uint16_t group = 0, uint16_t segment = 1,
                   uint16_t frame = 0, bool wide = false, bool pubdef32 = false);
// EXTDEF: each name with the type index (two-byte form when wide).
std::string Extdef(const std::vector<std::string>& names, uint16_t type = 0, bool wide = false);
// Definitions beyond public names (each with a function of its own):
// COMDEF: communal names, each a near variable of `size` bytes, or with
// `far` set `count` elements of `size` bytes; sizes past 128 take the long
// length forms (0x81, 0x84, 0x88).
struct Communal {
    std::string name;
    uint32_t size = 0;
    bool far = false;
    uint32_t count = 1;
};
std::string Comdef(const std::vector<Communal>& names);
// ALIAS: pairs of an alias name and its substitute.
struct AliasPair {
    std::string alias;
    std::string substitute;
};
std::string Alias(const std::vector<AliasPair>& pairs);
// LLNAMES (0xCA): names that share the index space of LNAMES.
std::string Llnames(const std::vector<std::string>& names);
// COMDAT (0xC2, or 0xC3 with comdat32): flags (0x01 continued, 0x04 local),
// attributes (low nibble the allocation type; 0 gives an explicit base of
// group 0, segment 1), the data's offset, and the name's LNAMES index.
std::string Comdat(uint16_t nameIndex, const std::string& data, uint8_t flags = 0,
                   uint8_t attributes = 0x01, bool comdat32 = false);

// CEXTDEF (0xBC): external names of COMDATs, each an LNAMES index (with type 0).
std::string Cextdef(const std::vector<uint16_t>& nameIndexes);
// An import definition: COMENT of class 0xA0, subtype 0x01, naming the
// imported name, the DLL and the entry there by name (empty: the imported
// name) or by ordinal.
std::string ImportByName(const std::string& name, const std::string& dll, const std::string& entry);
std::string ImportByOrdinal(const std::string& name, const std::string& dll, uint16_t ordinal);

// MODEND 0x8A (16-bit) and 0x8B (32-bit), both "non-main, no start address".
std::string Modend();
std::string Modend32();

// Library header: record 0xF0 whose length makes it exactly pageSize bytes
// (pageSize a power of two, 16 to 32768), holding the dictionary offset, the
// dictionary's block count and the flags; zero filled.
std::string LibHeader(uint16_t pageSize, uint32_t dictOffset, uint16_t dictBlocks,
                      uint8_t flags = 0);
// Appends zero bytes until the size is a multiple of `multiple`.
void PadTo(std::string& bytes, uint32_t multiple);
// Library end record 0xF1 for a file whose size is now `at`: zero filled so
// that what follows (the dictionary) starts at a multiple of 512.
std::string LibEnd(uint32_t at);

// Dictionary of a library: blocks of 512 bytes with 37 buckets each, names
// hashed as the Microsoft librarian does, each entry holding the page number
// of its module. Returns the blocks; the count is a prime large enough.
struct DictEntry {
    std::string name;
    uint16_t page;
};
std::string Dictionary(const std::vector<DictEntry>& entries);

// High level: one module of a library.
struct Module {
    std::string name;                  // THEADR name
    std::vector<std::string> publics;  // in PUBDEF order (split into records as needed)
    std::vector<std::string> externs;  // in EXTDEF order
    bool modend32 = false;             // end with 0x8B instead of 0x8A
    bool pubdef32 = false;             // public names in 0x91 records instead of 0x90
};

// The records of one module: THEADR, COMENT, LNAMES, SEGDEF, EXTDEF(s),
// PUBDEF(s), LEDATA, MODEND, the PUBDEFs and the MODEND in the forms the
// module asks for. Also a plain .OBJ file on its own.
std::string ModuleBytes(const Module& m);

struct Library {
    std::string bytes;
    std::vector<uint32_t> offsets;  // each module's first byte (its THEADR)
    std::vector<uint32_t> ends;     // first byte after each module's MODEND
    uint32_t dictOffset = 0;        // where the dictionary starts
    uint32_t libEndOffset = 0;      // where the 0xF1 record starts
};

// A library as a librarian writes it: header, each module at a multiple of
// pageSize with zero fill between, the end record, the dictionary of every
// public name. A module beyond page 65535 has its page number cut to 16 bits
// in the dictionary (a real librarian would need a larger page size); the
// rest of the library is laid out as usual.
Library BuildLibrary(const std::vector<Module>& modules, uint16_t pageSize = 16);

}  // namespace omf
