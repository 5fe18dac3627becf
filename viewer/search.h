// The search: a text in which "?" stands for any character.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern char searchText[21];
extern uint16_t searchLength;

// Puts this module's globals back to their values at program start.
void ResetSearch();

void SearchFirst();
void SearchNext();
uint16_t SearchPrompt();
uint16_t EditLine(char* buffer, uint8_t col, uint8_t row, uint16_t attributes, uint8_t width,
                  uint8_t startBlank);
void TrimSearch(char* text);
bool MatchLine(const char* text);
void SearchLines(uint32_t start);
