// The OMF record scanner and the services its record handlers share.
#pragma once

#include <cstdint>

extern uint8_t recType;       // type of the record being handled
extern uint16_t recLength;    // its length field
extern uint32_t recPos;       // file offset of its type byte
extern uint32_t dictOffset;   // dictionary offset from the library header; 0 without one
extern char textBuf[200];     // names are read and lines formatted here
extern uint8_t ignoreChosen;  // the user answered I to the Ignore-or-Exit question

void ScanLibrary();
void DispatchRecord(uint8_t type);
uint16_t ReadName();
// Positions the library stream (absolute, or relative forward), reading a
// short forward step through the stream's buffer rather than seeking.
void SeekLibrary(uint32_t pos);
void SkipLibrary(long count);
void AskIgnore(const char* message);
