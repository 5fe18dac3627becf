/*
 * Builds the UTF-16 form of a name from the kept argument sharing its longest beginning, then
 * converts the remaining bytes through the CP866 table. The file functions' form starts from that
 * result and alters only long names. The arguments must be kept before names are converted, or
 * every byte goes through the table.
 */
#include "pc/files/windows/widename.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "pc/text/codepage.h"

namespace {
std::vector<TypedArgument> typedArguments;

// Directories have a tighter limit than files: room for an 8.3 name in them.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

// How many bytes `name` begins with of `argument`, in whole characters.
size_t WholeCharactersMatched(const char* name, const TypedArgument& argument) {
    const std::string& bytes = argument.bytes;
    size_t whole = 0;
    // A match that stops inside a UTF-8 sequence falls back to the last whole character: one byte
    // matched of a two-byte character gives 0.
    for (size_t i = 0; i < bytes.size() && name[i] == bytes[i]; ++i)
        if (i + 1 == bytes.size() || !argument.characters[i + 1].empty()) whole = i + 1;
    return whole;
}
}  // namespace

void KeepTypedArguments(std::vector<TypedArgument> arguments) {
    typedArguments = std::move(arguments);
}

std::wstring WideName(const char* name) {
    const TypedArgument* typed = nullptr;
    size_t matched = 0;
    for (const TypedArgument& argument : typedArguments) {
        const size_t length = WholeCharactersMatched(name, argument);
        // On equal lengths the earlier argument stays; with no match `typed` stays null and is not
        // read.
        if (length > matched) {
            matched = length;
            typed = &argument;
        }
    }
    std::wstring wide;
    for (size_t i = 0; i < matched; ++i) wide += typed->characters[i];
    for (size_t i = matched; name[i] != 0; ++i) {
        const auto code = static_cast<unsigned char>(name[i]);
        wide += static_cast<wchar_t>(code < 0x80 ? code : kCp866ToUnicode[code]);
    }
    return wide;
}

std::wstring FileApiName(const char* name) {
    const std::wstring wide = WideName(name);
    if (wide.size() < kPlainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // The prefix turns off Windows's own path handling, so the path must be absolute first. This
    // size counts the ending zero, the later length does not.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    // \\server\share\... is \\?\UNC\server\share\...
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
