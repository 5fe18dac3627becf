// The batch forms' common part: the library opened and told to be OMF, then
// walked module by module by the form, and the walk's damage said.
#include "batch/batch.h"

#include <cstdio>

#include "batch/forms.h"
#include "batch/output.h"
#include "batch/walk.h"
#include "pc/files/infile.h"
#include "pc/text/messages.h"
#include "scan/filepos.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"

namespace {
// The message stream for the time of one run, and the library closed after it.
class BatchSetting {
public:
    BatchSetting() {
        MessagesToStream(stderr, kBatchMessagePrefix);
        MessagesRawBytes();
    }
    ~BatchSetting() {
        if (libFile != nullptr) std::fclose(libFile);
        libFile = nullptr;
        MessagesToStream(stdout, "");
    }
    BatchSetting(const BatchSetting&) = delete;
    BatchSetting& operator=(const BatchSetting&) = delete;
};

// The shortest OMF library: its header and end records, each of a page.
constexpr uint64_t kShortestLibrary = 12;

// The first record's type: an OMF library begins with its header, an object
// file with its THEADR.
bool BeginsOmf() {
    unsigned char bytes[omf::kHeaderSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, libFile);
    std::fseek(libFile, 0, SEEK_SET);
    const omf::RecordView first = omf::RecordAt(bytes, got, 0);
    return first.fault != omf::RecordFault::HeaderCut && omf::BeginsOmf(first.header.type);
}

// The names each form reads.
NameChoice ChoiceOf(const BatchRequest& request) {
    switch (request.form) {
        case BatchForm::List:
            return {!request.externs, request.externs};
        case BatchForm::Find:
            return {true, false};
        case BatchForm::Json:
            return {true, true};
        case BatchForm::Extract:
            break;
        case BatchForm::Uses:
            return {false, true};
        case BatchForm::Pull:
        case BatchForm::Check:
            return {true, false};
    }
    return {false, false};
}

int RunForm(const BatchRequest& request, ModuleWalker& walker, uint64_t length) {
    switch (request.form) {
        case BatchForm::List:
            return ListLibrary(request, walker);
        case BatchForm::Find:
            return FindName(request, walker);
        case BatchForm::Json:
            return WriteJson(request, walker, length);
        case BatchForm::Extract:
            return ExtractModule(request, walker);
        case BatchForm::Uses:
            return UsesName(request, walker);
        case BatchForm::Pull:
            return GatherDefinitions(walker);
        case BatchForm::Check:
            return CheckLibrary(request, walker, length);
    }
    return kBatchFailed;
}

// Where the walk stopped, when that was not the library's sound end.
void SayDamage(const char* path, const WalkEnd& end) {
    MessagePath(path);
    MessagePrintf(": reading stopped at offset %llu: %s\n",
                  static_cast<unsigned long long>(end.offset), StopText(end.stop));
}
}  // namespace

void PathMessage(const char* path, const char* text) {
    MessagePath(path);
    MessageText(": ");
    MessageText(text);
    MessageText("\n");
}

int FinishOutput() {
    if (OutFlush()) return kBatchDone;
    MessageText("standard output: write error\n");
    return kBatchFailed;
}

int RunBatch(const BatchRequest& request) {
    if (request.form == BatchForm::Pull) return PullNames(request);
    return ForEachLibrary(request);
}

int RunLibrary(const BatchRequest& request) {
    const BatchSetting setting;
    libPath = request.library;
    libFile = OpenForReading(libPath);
    if (libFile != nullptr && !Measurable(libFile)) {
        std::fclose(libFile);
        libFile = nullptr;
    }
    if (libFile == nullptr) {
        PathMessage(libPath, "cannot be opened as a file");
        return kBatchFailed;
    }
    const uint64_t length = StreamLength(libFile);
    if (!BeginsOmf()) {
        PathMessage(libPath, "not an OMF library or object file");
        return kBatchFailed;
    }
    if (length < kShortestLibrary) {
        PathMessage(libPath, "too short for an OMF library (12 bytes at least)");
        return kBatchFailed;
    }
    FileSource source(libFile);
    ModuleWalker walker(source, length, ChoiceOf(request));
    const int code = RunForm(request, walker, length);
    // A form that failed has said why; one that read to a damage says where.
    if (code == kBatchFailed || walker.End().stop == WalkStop::Sound) return code;
    SayDamage(libPath, walker.End());
    return kBatchFailed;
}
