// F4 copies a module into an object file; F9 writes the list to a report.
#pragma once

#include <cstdint>
#include <string>

void ExportModule();
void WriteReport();
// The report's file name: argument 1 as typed, its file name (FileNameOf)
// cut before its first '.', then ".rep"; a dot in a folder's name stays.
std::string ReportName(const char* path);
uint16_t FileExists(const char* name);
bool ConfirmOverwrite(const char* name);
