// The four batch forms, each run on the catalogue that RunBatch has built;
// each returns its exit code.
#pragma once

#include <cstdint>

#include "batch/batch.h"

int ListLibrary(const BatchRequest& request);
int FindName(const BatchRequest& request);
int WriteJson(const BatchRequest& request, uint32_t pageSize);
int ExtractModule(const BatchRequest& request);

// One message line on standard error: "quorel: " (the stream's prefix), the
// path as typed, ": " and the text.
void PathMessage(const char* path, const char* text);
// The end of a form's output: kBatchDone, or kBatchFailed with a message
// when standard output did not take it all.
int FinishOutput();
