// The module catalogue: one OBJ record per module of the library, with its
// public and external names, and the catalogue's counters.
#pragma once

#include <cstdint>

struct OBJ {
    uint32_t offset;       // file offset of the module's THEADR record
    const char* name;      // module name, at most 64 characters
    uint16_t pubCount;     // entries in pubList
    const char** pubList;  // public names in file order
    uint8_t pubShown;      // public names unfolded in the line list
    uint16_t extCount;     // entries in extList (option E only)
    const char** extList;  // external names in file order
    uint8_t extShown;      // external names unfolded in the line list
};

inline constexpr uint16_t kNameLimit = 1024;  // names of each kind per module

// What a module's list shows when it has no name of the kind.
inline constexpr char kNoPublicNames[] = "No PUBLIC names";
inline constexpr char kNoExternNames[] = "No EXTERN names";

extern OBJ** obj;                        // the module table, objMax entries
extern uint16_t objCount;                // closed modules
extern uint16_t pubTotal;                // public entries of all modules, wrapping at 65536
extern uint16_t extTotal;                // external entries of all modules, wrapping at 65536
extern uint32_t objEnd;                  // first byte after the last closed module's MODEND
extern const char* PubName[kNameLimit];  // the current module's public names
extern const char* ExtName[kNameLimit];  // the current module's external names
extern OBJ* currentObj;                  // the module being read, nullptr between modules

// Puts the catalogue's globals back to their values at program start; the
// blocks of an earlier catalogue are left as they are, never freed one by one.
void ResetCatalog();

// The record handlers, for the record in recType/recLength/recPos with
// libFile at its body: THEADR, PUBDEF (0x90 with 16-bit, 0x91 with 32-bit
// public offsets), EXTDEF, MODEND (0x8A or 0x8B).
void NewObj();
void ReadPublics();
void ReadExterns();
void EndObj();

// First byte after module m's extent: the next module's offset, or objEnd
// for the last module.
uint32_t ModuleEnd(uint16_t m);
