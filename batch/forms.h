// The batch forms, each run on the catalogue that RunBatch has built;
// each returns its exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/walk.h"

int ListLibrary(const BatchRequest& request);
int FindName(const BatchRequest& request);
int WriteJson(const BatchRequest& request, uint32_t pageSize);
int ExtractModule(const BatchRequest& request);
// These three walk the library (libFile, libLength) module by module
// (batch/walk.h) instead of reading the catalogue.
int UsesName(const BatchRequest& request);
int CheckLibrary(const BatchRequest& request, uint32_t pageSize);
// --pull: each library's definitions gathered in turn, then the names
// resolved over all of them.
int GatherDefinitions(const BatchRequest& request, uint32_t pageSize);
int PullNames(const BatchRequest& request);

// One library read and catalogued, then request.form run on it.
int RunLibrary(const BatchRequest& request);
// The form run on each library of the request in turn, as RunLibrary runs
// it; the exit code of them all: 2 when one failed, else for --check 1 when
// one had findings, for the others 0 when one found something.
int ForEachLibrary(const BatchRequest& request);
// The exit code of a walk that has ended: kBatchDone when it ended sound,
// else kBatchFailed with a line saying where the reading stopped and why.
int WalkEndCode(const BatchRequest& request, const WalkEnd& end);
// What begins each output line: with several libraries, the path as typed
// and a tab, as grep begins its lines with the file's name.
void AppendLinePrefix(std::string& line, const BatchRequest& request);
// A name from a library, in the output form of names (pc/conout.h).
void AppendShownName(std::string& line, std::string_view name);

// One message line on standard error: "quorel: " (the stream's prefix), the
// path as typed, ": " and the text.
void PathMessage(const char* path, const char* text);
// The end of a form's output: kBatchDone, or kBatchFailed with a message
// when standard output did not take it all.
int FinishOutput();
