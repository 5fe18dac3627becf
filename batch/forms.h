// The batch forms, each run on the walk that RunLibrary has begun; each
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
int UsesName(const BatchRequest& request, ModuleWalker& walker);
int CheckLibrary(const BatchRequest& request, ModuleWalker& walker, uint64_t length);
// --pull: each library's definitions gathered in turn, then the names
// resolved over all of them.
int GatherDefinitions(ModuleWalker& walker);
int PullNames(const BatchRequest& request);

// One library opened, told to be OMF and walked by request.form.
int RunLibrary(const BatchRequest& request);
// The form run on each library of the request in turn, as RunLibrary runs
// it; the exit code of them all: 2 when one failed, else for --check 1 when
// one had findings, for the others 0 when one found something.
int ForEachLibrary(const BatchRequest& request);
// What begins each output line: with several libraries, the path as typed
// and a tab, as grep begins its lines with the file's name.
void AppendLinePrefix(std::string& line, const BatchRequest& request);
// A name from a library, in the output form of names (pc/text/messages.h).
void AppendShownName(std::string& line, std::string_view name);

// One message line on standard error: "quorel: " (the stream's prefix), the
// path as typed, ": " and the text.
void PathMessage(const char* path, const char* text);
// The end of a form's output: kBatchDone, or kBatchFailed with a message
// when standard output did not take it all.
int FinishOutput();
