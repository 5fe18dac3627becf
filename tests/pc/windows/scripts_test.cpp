// quorel.exe's script forms as a Windows script runs them: every argument
// that names a file keeps the characters typed, letters that code page 866
// lacks too; what they write to a file or a pipe is UTF-8 with LF line ends
// on standard output and standard error alike; the path in --json is the
// path as typed; NAME and MODULE are compared in code page 866.
#include <gtest/gtest.h>

// Before windows.h, whose `far` is a macro.
#include "tools/omf/omf_writer.h"
// after the writer
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::wstring& wide) {
    const int units = static_cast<int>(wide.size());
    std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), units,
                                                             nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), static_cast<int>(utf8.size()),
                        nullptr, nullptr);
    return utf8;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Streams {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file handle the child inherits as a standard stream.
HANDLE InheritedFile(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// quorel.exe run with the arguments in UTF-16, its standard output and
// standard error files in `folder`, read back as bytes.
Streams RunScript(const std::vector<std::wstring>& args, const fs::path& folder) {
    std::wstring command = L"\"" + fs::path(QUOREL_BINARY).wstring() + L"\"";
    for (const std::wstring& a : args) command += L" \"" + a + L"\"";
    const fs::path outPath = folder / "stdout.txt";
    const fs::path errPath = folder / "stderr.txt";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritedFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = InheritedFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = InheritedFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, nullptr, &startup, &child);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    Streams result;
    if (!started) return result;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    result.exitCode = static_cast<int>(code);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

// A folder and a library whose names have letters inside code page 866
// (Ж) and outside it (é, 中); one module named in CP866 ("Мат").
class ScriptNames : public testing::Test {
protected:
    void SetUp() override {
        base = fs::path(TempDir("scripts"));
        folder = base / L"caf\u00E9 \u4E2D\u0416";
        fs::create_directories(folder);
        library = (folder / L"lib_\u00E9\u4E2D.lib").wstring();
        plainLibrary = (base / "plain.lib").wstring();
        const omf::Library lib = omf::BuildLibrary({{"\x8C\xA0\xE2", {"_a1"}, {}}});
        libraryBytes = lib.bytes;
        moduleOffset = lib.offsets[0];
        std::ofstream(fs::path(library), std::ios::binary) << lib.bytes;
        std::ofstream(fs::path(plainLibrary), std::ios::binary) << lib.bytes;
    }

    fs::path base;
    fs::path folder;
    std::wstring library;
    std::wstring plainLibrary;  // the same in a name of ASCII letters
    std::string libraryBytes;
    size_t moduleOffset = 0;
};

TEST_F(ScriptNames, EveryFileArgumentKeepsItsCharactersAndTheOutputIsUtf8) {
    const std::string typed = Utf8(library);
    std::string jsonPath;  // the path as a JSON string holds it
    for (const char c : typed) jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::wstring missing = (folder / L"n\u00E9\u4E2D.lib").wstring();
    struct Case {
        std::vector<std::wstring> args;
        int exitCode;
        std::string out;  // standard output begins so
        std::string err;
    };
    const std::vector<Case> cases = {
        {{L"--list", library}, 0, "Мат\n └─ _a1\n", ""},
        {{L"--find", L"_a?", library},
         0,
         "Мат\t_a1\tpublic\t" + std::to_string(moduleOffset) + "\n",
         ""},
        // é is no character of code page 866: in no name, not a '?' that matches any.
        {{L"--find", L"_a\u00E9", plainLibrary},
         1,
         "",
         "quorel: _a\u00E9 is not defined in " + Utf8(plainLibrary) + "; no name there holds it\n"},
        {{L"--json", library}, 0, "{\"path\": \"" + jsonPath + "\", ", ""},
        {{L"--list", missing},
         2,
         "",
         "quorel: " + Utf8(missing) + ": cannot be opened as a file\n"},
        {{L"--extract", L"Мат", L"--bogus", library},
         2,
         "",
         "quorel: unknown option (a library of that name is ./NAME): --bogus\n"},
    };
    for (const Case& c : cases) {
        const Streams r = RunScript(c.args, base);
        const std::string what = Utf8(c.args[0] + L" " + c.args[1]);
        EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
    }
}

TEST_F(ScriptNames, ExtractWritesUnderTheNameTyped) {
    const std::wstring output = (folder / L"out_\u00E9\u4E2D.obj").wstring();
    const std::vector<std::wstring> args = {L"--extract", L"Мат", L"--output", output, library};
    const Streams written = RunScript(args, base);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // The module's bytes, up to its end record.
    const std::string module = ReadAll(output);
    ASSERT_GT(module.size(), 0u);
    EXPECT_EQ(libraryBytes.substr(moduleOffset, module.size()), module);

    const Streams refused = RunScript(args, base);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "quorel: " + Utf8(output) + ": exists (--force replaces it)\n");
    // Nothing else was left beside it.
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
    EXPECT_EQ(names.size(), 2u);  // the library and the module
}

}  // namespace
