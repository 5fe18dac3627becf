// The built binary as a child process, on Windows: its standard input and
// output are pipes, the environment is this program's with the additions;
// the arguments, UTF-8 in the tests, reach it in UTF-16.
// The output is read as text, as the C runtime reads a text stream: each CR
// LF that the program's text-mode standard output wrote is one line feed.
#include <windows.h>

#include <cstring>
#include <map>

#include "pc/files/windows/widename.h"
#include "tests/support/run.h"

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// The environment block: this process's variables, those given replacing
// any of the same name.
std::string EnvironmentBlock(const std::vector<std::string>& additions) {
    std::map<std::string, std::string> vars;
    auto add = [&](const std::string& entry) {
        const size_t eq = entry.find('=', 1);
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry;
    };
    char* current = GetEnvironmentStringsA();
    for (const char* p = current; *p != 0; p += std::strlen(p) + 1) add(p);
    FreeEnvironmentStringsA(current);
    for (const auto& e : additions) add(e);
    std::string block;
    for (const auto& [name, entry] : vars) block += entry + '\0';
    return block + '\0';
}

// The test's UTF-8 text as the UTF-16 that Windows passes on.
std::wstring Wide(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

}  // namespace

RunResult RunBinary(const std::vector<std::string>& args, const std::string& input,
                    const std::string& cwd, const std::vector<std::string>& env) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return {};
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return {};
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    std::string command = Quoted(QUOREL_BINARY);
    for (const auto& a : args) command += " " + Quoted(a);
    std::wstring wideCommand = Wide(command);
    const std::wstring wideCwd = Wide(cwd);
    std::string environment = EnvironmentBlock(env);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                       cwd.empty() ? nullptr : wideCwd.c_str(), &startup, &child);
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        return {};
    }
    DWORD done = 0;
    if (!input.empty())
        WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &done, nullptr);
    CloseHandle(inWrite);
    RunResult result;
    char buf[4096];
    while (ReadFile(outRead, buf, sizeof buf, &done, nullptr) && done > 0)
        result.out.append(buf, done);
    CloseHandle(outRead);
    std::string text;
    for (size_t i = 0; i < result.out.size(); ++i)
        if (!(result.out[i] == '\r' && i + 1 < result.out.size() && result.out[i + 1] == '\n'))
            text += result.out[i];
    result.out = text;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return result;
}

int ProcessId() {
    return static_cast<int>(GetCurrentProcessId());
}

std::filesystem::path HostName(const std::string& name) {
    return std::filesystem::path(WideName(name.c_str()));
}
