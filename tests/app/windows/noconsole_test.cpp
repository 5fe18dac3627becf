// quorel.exe without a console: the library is read, and the one line that
// there is nothing to draw on goes to standard error, not among the output.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/run.h"

namespace {

// The security attributes mark the handle inheritable, without which the child could not write
// through it. CREATE_ALWAYS empties a file left by an earlier run; the caller closes the handle.
HANDLE Inheritable(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(NoConsole, SaidOnStandardError) {
    const std::string dir = TempDir("noconsole");
    const HANDLE out = Inheritable(dir + "\\out.txt");
    const HANDLE err = Inheritable(dir + "\\err.txt");
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Each path is quoted so that one with spaces stays a single argument.
    std::string command = std::string("\"") + QUOREL_BINARY + "\" \"" + QUOREL_SOURCE_DIR +
                          "\\examples\\sample.lib\"";
    // TRUE passes the inheritable handles on, as STARTF_USESTDHANDLES requires; DETACHED_PROCESS
    // keeps the child from inheriting this process's console.
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
    // Closed before the assertion, so a failed start leaks neither; a started child holds its own
    // copies.
    CloseHandle(out);
    CloseHandle(err);
    ASSERT_TRUE(started) << GetLastError();
    // Until the child ends, its exit code would read STILL_ACTIVE and its files could be
    // incomplete.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 1u);
    const std::string said = ReadFileBytes(dir + "\\err.txt");
    // Cutting at the first CR or LF accepts either line ending.
    EXPECT_EQ(said.substr(0, said.find_first_of("\r\n")), "quorel: no console to draw on") << said;
    const std::string output = ReadFileBytes(dir + "\\out.txt");
    EXPECT_EQ(output.find("draw on"), std::string::npos) << output;
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(output.rfind("Please wait...", 0), 0u) << output;
}

}  // namespace
