// The command line from Windows in UTF-16, each character turned into its
// CP866 byte ('?' where code page 866 has none); argument 1's characters are
// kept for the file names made from it.
#include "pc/cmdline.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

#include "pc/codepage.h"
#include "pc/win32/widename.h"

namespace {

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The CP866 bytes of a UTF-16 argument and the characters they stand for.
struct Argument {
    std::string cp866;
    std::vector<std::wstring> characters;
};

Argument ReadArgument(const wchar_t* text) {
    Argument arg;
    for (const wchar_t* p = text; *p != 0; ++p) {
        std::wstring character(1, *p);
        int code = '?';
        if (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) {
            character += *++p;
        } else if (!IsHighSurrogate(*p) && !IsLowSurrogate(*p)) {
            const int mapped = UnicodeToCp866(static_cast<char32_t>(*p));
            if (mapped >= 0) code = mapped;
        }
        arg.cp866 += static_cast<char>(code);
        arg.characters.push_back(character);
    }
    return arg;
}

}  // namespace

void TakeCommandLine(int& argc, char**& argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    // Kept for the whole run: argv points into them.
    static std::vector<std::string> bytes;
    static std::vector<char*> pointers;
    bytes.clear();
    for (int i = 0; i < count; ++i) {
        Argument arg = ReadArgument(wide[i]);
        if (i == 1) KeepTypedPath(arg.cp866, arg.characters.data());
        bytes.push_back(std::move(arg.cp866));
    }
    LocalFree(wide);
    pointers.clear();
    for (std::string& b : bytes) pointers.push_back(b.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}
