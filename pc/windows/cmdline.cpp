// The command line from Windows in UTF-16. For the viewer each character
// becomes its CP866 byte ('?' where code page 866 has none), argument 1's
// characters kept for the file names made from it; for the script forms each
// argument is its UTF-8, every one's characters kept.
#include "pc/cmdline.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

#include "pc/files/windows/widename.h"
#include "pc/text/codepage.h"

namespace {

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A UTF-16 argument's characters in turn: a surrogate pair is one character,
// a lone surrogate one that stands for nothing (code 0).
template <typename Each>
void ForEachCharacter(const wchar_t* text, Each each) {
    for (const wchar_t* p = text; *p != 0; ++p) {
        std::wstring character(1, *p);
        char32_t code = 0;
        if (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) {
            code = 0x10000 + ((static_cast<char32_t>(p[0]) - 0xD800) << 10) + (p[1] - 0xDC00);
            character += *++p;
        } else if (!IsHighSurrogate(*p) && !IsLowSurrogate(*p)) {
            code = *p;
        }
        each(code, character);
    }
}

// The viewer's form: one CP866 byte a character.
TypedArgument Cp866Form(const wchar_t* text) {
    TypedArgument arg;
    ForEachCharacter(text, [&arg](char32_t code, const std::wstring& character) {
        const int mapped = code == 0 ? -1 : UnicodeToCp866(code);
        arg.bytes += static_cast<char>(mapped >= 0 ? mapped : '?');
        arg.characters.push_back(character);
    });
    return arg;
}

// The script forms' form: UTF-8, a lone surrogate as U+FFFD.
TypedArgument Utf8Form(const wchar_t* text) {
    TypedArgument arg;
    ForEachCharacter(text, [&arg](char32_t code, const std::wstring& character) {
        char utf8[4];
        const std::size_t length = EncodeUtf8(code == 0 ? char32_t{0xFFFD} : code, utf8);
        arg.bytes.append(utf8, length);
        arg.characters.push_back(character);
        arg.characters.resize(arg.bytes.size());
    });
    return arg;
}

// Replaces argc and argv by the arguments in the given form; argument 1, or
// with `everyOne` every argument, keeps its characters for the file names.
void ReadCommandLine(int& argc, char**& argv, TypedArgument (*form)(const wchar_t*),
                     bool everyOne) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    // Kept for the whole run: argv points into them.
    static std::vector<std::string> bytes;
    static std::vector<char*> pointers;
    bytes.clear();
    std::vector<TypedArgument> kept;
    for (int i = 0; i < count; ++i) {
        TypedArgument arg = form(wide[i]);
        bytes.push_back(arg.bytes);
        if (i == 1 || (everyOne && i > 1)) kept.push_back(std::move(arg));
    }
    LocalFree(wide);
    KeepTypedArguments(std::move(kept));
    pointers.clear();
    for (std::string& b : bytes) pointers.push_back(b.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

}  // namespace

void TakeCommandLine(int& argc, char**& argv) {
    ReadCommandLine(argc, argv, Cp866Form, false);
}

void TakeScriptCommandLine(int& argc, char**& argv) {
    ReadCommandLine(argc, argv, Utf8Form, true);
}
