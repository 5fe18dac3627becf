/*
 * Turns byte names into UTF-16 with the help of two parallel records of argument 1, its bytes and
 * the characters typed for them. KeepTypedPath fills both, and WideName matches a name against the
 * bytes to pick the characters. FileApiName adds the long-path form to that result.
 */
#include "pc/win32/widename.h"

#include <windows.h>

#include <vector>

#include "pc/codepage.h"

namespace {
std::string typedCp866;
std::vector<std::wstring> typedCharacters;

// Directories have a tighter limit than files: room for an 8.3 name in them.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;
}  // namespace

void KeepTypedPath(const std::string& cp866, const std::wstring* characters) {
    typedCp866 = cp866;
    typedCharacters.assign(characters, characters + cp866.size());
}

std::wstring WideName(const char* name) {
    std::wstring wide;
    size_t i = 0;
    for (; name[i] != 0 && i < typedCp866.size() && name[i] == typedCp866[i]; ++i)
        wide += typedCharacters[i];
    // The index carries on from the first differing byte, so later bytes never return to the typed
    // characters.
    for (; name[i] != 0; ++i) {
        const auto code = static_cast<unsigned char>(name[i]);
        wide += static_cast<wchar_t>(code < 0x80 ? code : kCp866ToUnicode[code]);
    }
    return wide;
}

std::wstring FileApiName(const char* name) {
    const std::wstring wide = WideName(name);
    if (wide.size() < kPlainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // The first call's size counts the terminating null, this length does not: reaching size means
    // the path no longer fitted.
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    // \\server\share\... is \\?\UNC\server\share\...
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
