// Running the program: in-process on the scripted machine, or the built
// binary as a child process with its standard input and output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
};

// StartUp with the arguments (argument 0 is added) on the machine that
// FreshMachine installed; standard output is captured. A run that waits for
// input the script never gives fails the test.
RunResult RunInProcess(const std::vector<std::string>& args);

// The built quorel binary, in directory `cwd` (empty: the current one), with
// `input` on its standard input and the environment additions given.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& cwd = "",
                    const std::vector<std::string>& env = {"LC_ALL=C"});

// This test program's process id.
int ProcessId();

// A fresh empty directory under the test's temporary folder.
std::string TempDir(const std::string& name);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A name in the program's form (CP866 bytes on Windows), as the host's file
// calls take it; the host's own child file defines it.
std::filesystem::path HostName(const std::string& name);
