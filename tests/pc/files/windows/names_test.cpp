// File names on Windows: the program's CP866 bytes as UTF-16, the characters
// typed in argument 1 (and in every argument of the script forms, in UTF-8)
// kept for the names made from them, and names past MAX_PATH, all through
// the host's own file services.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/files/infile.h"
#include "pc/files/outfile.h"
#include "pc/files/windows/widename.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

// Argument 1 as the command line gives it: its CP866 bytes, and for each
// byte the character typed.
struct TypedPath {
    std::string cp866;
    std::vector<std::wstring> characters;

    void Add(char byte, const std::wstring& character) {
        cp866 += byte;
        characters.push_back(character);
    }
    void AddAscii(const std::string& text) {
        for (char c : text) Add(c, std::wstring(1, static_cast<wchar_t>(c)));
    }
    void Keep() const { KeepTypedArguments({{cp866, characters}}); }
};

// Removes a folder and all in it, however deep (a `\\?\` name).
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// The deep folder goes when the test ends, passed or not: a later TempDir
// could not empty it.
struct TreeRemover {
    std::wstring folder;
    ~TreeRemover() { RemoveTree(folder); }
};

class WideNames : public testing::Test {
protected:
    void TearDown() override { KeepTypedArguments({}); }
};

TEST_F(WideNames, BytesAreTheirCp866Characters) {
    // "Не" and a box corner: CP866 0x8D 0xA5 and 0xC9.
    EXPECT_EQ(WideName("\x8D\xA5-\xC9.obj"), L"\u041D\u0435-\u2554.obj");
    EXPECT_EQ(WideName("plain.rep"), L"plain.rep");
}

TEST_F(WideNames, NamesMadeFromArgumentOneKeepItsCharacters) {
    TypedPath typed;
    typed.AddAscii("d");
    typed.Add('?', L"\u4E2D");      // not in CP866
    typed.Add('\x86', L"\u0416");   // Ж
    typed.Add('?', L"\U0001F600");  // outside the basic plane: one '?'
    typed.AddAscii("\\m.lib");
    typed.Keep();
    struct Case {
        const char* name;
        std::wstring wide;
    } cases[] = {
        {"d?\x86?\\m.rep", L"d\u4E2D\u0416\U0001F600\\m.rep"},                      // the report
        {"d?\x86?\\.quorel-1-1.tmp", L"d\u4E2D\u0416\U0001F600\\.quorel-1-1.tmp"},  // beside it
        {"d?.obj", L"d\u4E2D.obj"},  // as far as it goes along argument 1
        {"x?.obj", L"x?.obj"},       // a name of its own
    };
    for (const Case& c : cases) EXPECT_EQ(WideName(c.name), c.wide) << c.name;
}

// The script forms' arguments are UTF-8: each keeps its characters for the
// names that begin as it does, in whole characters; a module's name (CP866)
// is its CP866 characters.
TEST_F(WideNames, ScriptArgumentsInUtf8KeepTheirCharacters) {
    // "é中\o.obj" typed as --output FILE, "Жx.lib" as the library.
    const TypedArgument output{
        "\xC3\xA9\xE4\xB8\xAD\\o.obj",
        {L"\u00E9", L"", L"\u4E2D", L"", L"", L"\\", L"o", L".", L"o", L"b", L"j"}};
    const TypedArgument library{"\xD0\x96x.lib", {L"\u0416", L"", L"x", L".", L"l", L"i", L"b"}};
    KeepTypedArguments({output, library});
    struct Case {
        const char* name;
        std::wstring wide;
    } cases[] = {
        {"\xC3\xA9\xE4\xB8\xAD\\o.obj", L"\u00E9\u4E2D\\o.obj"},  // the argument itself
        {"\xC3\xA9\xE4\xB8\xAD\\.quorel-1-1.tmp", L"\u00E9\u4E2D\\.quorel-1-1.tmp"},  // beside it
        {"\xD0\x96x.lib", L"\u0416x.lib"},  // the other argument
        // Parted inside a character: the characters before it, then CP866.
        {"\xC3\xA9\xE4\x95", L"\u00E9\u0444\u0425"},
        {"\x86.obj", L"\u0416.obj"},  // a module's Ж in CP866
    };
    for (const Case& c : cases) EXPECT_EQ(WideName(c.name), c.wide) << c.name;
}

TEST_F(WideNames, LongNamesTakeThePrefixThatLiftsTheLimit) {
    const std::string shortName(200, 'a');
    EXPECT_EQ(FileApiName(shortName.c_str()), std::wstring(200, L'a'));
    const std::string longName = "C:\\" + std::string(300, 'a');
    EXPECT_EQ(FileApiName(longName.c_str()), L"\\\\?\\C:\\" + std::wstring(300, L'a'));
    const std::string unc = "\\\\server\\share\\" + std::string(300, 'b');
    EXPECT_EQ(FileApiName(unc.c_str()), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'b'));
    const std::string given = "\\\\?\\C:\\" + std::string(300, 'c');
    EXPECT_EQ(FileApiName(given.c_str()), L"\\\\?\\C:\\" + std::wstring(300, L'c'));
}

// A library in a folder whose name has characters outside code page 866, as
// deep as 300 characters: opened, and its report written beside it.
TEST_F(WideNames, FilesInFoldersOfAnyNameAndLength) {
    const std::string base = TempDir("wide");
    const std::wstring wideBase = fs::path(base).wstring();
    TypedPath typed;
    typed.AddAscii(base + "\\");
    typed.Add('?', L"\u4E2D");
    typed.Add('\x86', L"\u0416");
    std::wstring folder = wideBase + L"\\\u4E2D\u0416";
    const TreeRemover remover{L"\\\\?\\" + folder};
    while (folder.size() < 300) {
        typed.AddAscii("\\" + std::string(40, 'd'));
        folder += L"\\" + std::wstring(40, L'd');
    }
    fs::create_directories(fs::path(L"\\\\?\\" + folder));
    {
        std::FILE* lib = _wfopen((L"\\\\?\\" + folder + L"\\m.lib").c_str(), L"wb");
        ASSERT_NE(lib, nullptr);
        std::fputs("LIB", lib);
        std::fclose(lib);
    }
    typed.AddAscii("\\m.lib");
    typed.Keep();

    std::FILE* library = OpenForReading(typed.cp866.c_str());
    ASSERT_NE(library, nullptr) << "the library was not opened";
    EXPECT_EQ(KindOfName(typed.cp866.c_str(), library), NameKind::Library);

    const std::string report = typed.cp866.substr(0, typed.cp866.size() - 4) + ".rep";
    EXPECT_EQ(KindOfName(report.c_str(), library), NameKind::None);
    OutputFile out;
    ASSERT_TRUE(CreateOutput(out, report.c_str()));
    WriteOutput(out, "report\r\n", 8);
    EXPECT_EQ(CommitOutput(out, report.c_str(), library), WriteResult::Written);
    std::fclose(library);
    std::FILE* written = _wfopen((L"\\\\?\\" + folder + L"\\m.rep").c_str(), L"rb");
    ASSERT_NE(written, nullptr) << "no report beside the library";
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, written), 8u);
    std::fclose(written);
    EXPECT_STREQ(text, "report\r\n");
    // Nothing else was left in the folder.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"m.lib", L"m.rep"}));
}

}  // namespace
