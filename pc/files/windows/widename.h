// File names between the program and Windows. The program's names are bytes
// (CP866 for the viewer, pc/cmdline.h; the script forms' arguments are
// UTF-8); Windows takes UTF-16. A byte becomes its CP866 character, except in
// a name that begins as an argument does: that part is the characters typed,
// so the report named after the library (and the new file beside it, or
// beside --output FILE) lies in the folder typed even where the path has
// characters that code page 866 lacks.
#pragma once

#include <string>
#include <vector>

// An argument as the program holds it, and for each of its bytes the
// characters typed that begin at that byte: one for a CP866 byte (a
// character outside the basic plane is two UTF-16 units for its one '?'),
// one for the first byte of a UTF-8 sequence and none for the bytes that
// continue it.
struct TypedArgument {
    std::string bytes;
    std::vector<std::wstring> characters;
};

// The arguments whose characters the names made from them keep, in place of
// those kept before.
void KeepTypedArguments(std::vector<TypedArgument> arguments);

// The UTF-16 form of a name, to show or to give to Windows.
std::wstring WideName(const char* name);

// The same for the file functions: a name too long for the plain Win32 forms
// (MAX_PATH) is made absolute and given the "\\?\" prefix, which lifts the
// limit; a shorter one stays as it is (relative names keep their meaning).
std::wstring FileApiName(const char* name);
