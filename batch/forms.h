// The four batch forms, each run on the walk that RunBatch has begun; each
// returns its exit code, and walks the library to its end or its damage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/walk.h"

int ListLibrary(const BatchRequest& request, ModuleWalker& walker);
int FindName(const BatchRequest& request, ModuleWalker& walker);
int WriteJson(const BatchRequest& request, ModuleWalker& walker, uint64_t length);
int ExtractModule(const BatchRequest& request, ModuleWalker& walker);

// One message line on standard error: "quorel: " (the stream's prefix), the
// path as typed, ": " and the text.
void PathMessage(const char* path, const char* text);
// The end of a form's output: kBatchDone, or kBatchFailed with a message
// when standard output did not take it all.
int FinishOutput();
