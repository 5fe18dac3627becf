// The batch forms run in-process as a script runs them, for the batch tests:
// what a form writes on standard output and standard error and its exit code.
#pragma once

#include <string>
#include <vector>

struct BatchRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// quorel run with `args` on a fresh machine.
BatchRun RunForm(const std::vector<std::string>& args);

// The bytes written as a library NAME in a folder of its own; its path.
std::string WriteLibrary(const std::string& bytes, const std::string& name = "TEST.LIB");
