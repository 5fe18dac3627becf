// The batch forms: the library read once, one module at a time (batch/walk.h),
// and given to a script on standard output instead of a screen. They need no
// terminal.
#pragma once

#include <cstdint>
#include <vector>

enum class BatchForm : uint8_t {
    List,     // --list: the report's lines with every module unfolded
    Find,     // --find NAME: the modules that define a symbol
    Json,     // --json: the catalogue as one JSON document
    Extract,  // --extract MODULE or @OFFSET: a module's bytes as F4 writes them
    Uses,     // --uses NAME: the modules whose external names hold a symbol
    Pull,     // --pull NAME...: the modules a linker takes to resolve names
    Check,    // --check: what is wrong in a library, its dictionary included
};

struct BatchRequest {
    BatchForm form = BatchForm::List;
    bool externs = false;           // --list: external names in place of public names
    bool sizes = false;             // --list: the size column of the detail form
    bool force = false;             // --extract: an existing file may be replaced
    const char* name = nullptr;     // --find's NAME, --extract's MODULE or @OFFSET
    const char* output = nullptr;   // --extract --output FILE, "-" for standard output
    const char* library = nullptr;  // the first library
    // --find, --uses, --pull and --check: every library, in the order given.
    std::vector<const char*> libraries;
    std::vector<const char*> pulled;  // --pull's NAMEs, in order
    bool pullJson = false;            // --pull with --json
};

// Exit codes, as grep has them: what was asked for is there, is not, or the
// run failed (bad arguments, a library not opened, not OMF, damaged, a file
// not written).
inline constexpr int kBatchDone = 0;
inline constexpr int kBatchNotFound = 1;
inline constexpr int kBatchFailed = 2;

// Begins every message line of the batch forms on standard error.
inline constexpr char kBatchMessagePrefix[] = "quorel: ";

// Runs one form and returns its exit code. Its messages go to standard
// error, each line begun by "quorel: "; when the library is damaged, the
// form's output is what was read before the damage, and a last message says
// where the reading stopped and why.
int RunBatch(const BatchRequest& request);
