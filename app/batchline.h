// The batch forms' command line: options first, the library path last.
#pragma once

#include "batch/batch.h"

// Whether the first argument asks for a batch form (any of its options).
bool IsBatchOption(const char* argument);

// Reads argv[1] to argv[argc - 1] into `request`; false, with one message
// line on standard error, when they make no batch form.
bool ReadBatchLine(int argc, char** argv, BatchRequest& request);
