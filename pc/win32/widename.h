// File names between the program and Windows. The program's names are CP866
// bytes (pc/cmdline.h); Windows takes UTF-16. A byte becomes its CP866
// character, except in a name that begins as argument 1 does: that part is
// the characters typed, so the report named after the library (and the new
// file beside it) lies in the library's folder even where the path has
// characters that code page 866 lacks.
#pragma once

#include <string>

// Argument 1: the characters typed, one string for each CP866 byte of `cp866`
// (a character outside the basic plane is two UTF-16 units for its one '?').
void KeepTypedPath(const std::string& cp866, const std::wstring* characters);

// The UTF-16 form of a name, to show or to give to Windows.
std::wstring WideName(const char* name);

// The same for the file functions: a name too long for the plain Win32 forms
// (MAX_PATH) is made absolute and given the "\\?\" prefix, which lifts the
// limit; a shorter one stays as it is (relative names keep their meaning).
std::wstring FileApiName(const char* name);
