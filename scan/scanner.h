// The OMF record scanner and the services its record handlers share.
#pragma once

#include <cstdint>

extern uint8_t recType;       // type of the record being handled
extern uint16_t recLength;    // its length field
extern uint32_t recPos;       // file offset of its type byte
extern uint32_t dictOffset;   // dictionary offset from the library header; 0 without one
extern char textBuf[200];     // names are read and lines formatted here
extern uint8_t ignoreChosen;  // the user answered I to the Ignore-or-Exit question

// Puts this module's globals back to their values at program start.
void ResetScanner();

void ScanLibrary();
// Hands the record at libFile's position (its body) to its handler.
void DispatchRecord(uint8_t type);
// Reads a name (its length byte, then its characters) into textBuf, the
// first 64 characters kept and the rest read over; returns the bytes the
// name took in the record.
uint16_t ReadName();
void AskIgnore(const char* message);
