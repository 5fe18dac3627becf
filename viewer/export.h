// F4 copies a module into an object file; F9 writes the list to a report.
#pragma once

#include <cstdint>

void ExportModule();
void WriteReport();
uint16_t FileExists(const char* name);
bool ConfirmOverwrite(const char* name);
