#include "tests/batch/batch_run.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/state.h"

BatchRun RunForm(const std::vector<std::string>& args) {
    FreshMachine();
    testing::internal::CaptureStderr();
    const RunResult r = RunInProcess(args);
    return BatchRun{r.exitCode, r.out, testing::internal::GetCapturedStderr()};
}

// Each name of a test in a folder of its own.
std::string WriteLibrary(const std::string& bytes, const std::string& name) {
    const std::string path = TempDir("batch-" + name) + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
}
