// The OMF record scanner and the services its record handlers share.
#pragma once

#include <cstdint>

extern uint8_t recType;       // type of the record being handled
extern uint16_t recLength;    // its length field
extern uint32_t recPos;       // file offset of its type byte
extern uint32_t dictOffset;   // dictionary offset from the library header; 0 without one
extern char textBuf[200];     // names are read and lines formatted here
extern uint16_t nameLength;   // characters that ReadName left in textBuf
extern uint8_t ignoreChosen;  // the user answered I to the Ignore-or-Exit question

void ScanLibrary();
void DispatchRecord(uint8_t type);
uint16_t ReadName();
void AskIgnore(const char* message);
