// The batch forms' common part: the library opened, told to be OMF and
// catalogued as the viewer does it, with no question asked, then the form.
#include "batch/batch.h"

#include <cstdio>
#include <cstdlib>

#include "batch/forms.h"
#include "batch/output.h"
#include "pc/conout.h"
#include "pc/infile.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"
#include "scan/scanner.h"

namespace {
// The host's machine, but a failure that ends the program (the catalogue's
// fatal messages) ends it with the batch forms' code for failures.
class BatchMachine final : public Machine {
public:
    explicit BatchMachine(Machine& host) : host_(host) {}

    KeyCode ReadKey() override { return host_.ReadKey(); }
    bool KeyReady() override { return host_.KeyReady(); }
    uint8_t ShiftFlags() override { return host_.ShiftFlags(); }
    uint32_t Ticks() override { return host_.Ticks(); }
    FarPointer MouseVector() override { return host_.MouseVector(); }
    MouseRegs Mouse(MouseRegs in) override { return host_.Mouse(in); }
    DosTime Time() override { return host_.Time(); }
    uint32_t HeapFree() override { return host_.HeapFree(); }
    bool AllocAllowed() override { return host_.AllocAllowed(); }
    [[noreturn]] void Exit(int code) override {
        host_.Exit(code == 0 ? kBatchDone : kBatchFailed);
        std::abort();  // a backend's Exit never returns
    }

private:
    Machine& host_;
};

// The batch machine, the message stream, the module table and the library
// for the time of one run, also when the run ends by an exit that unwinds
// (the scripted machine's).
class BatchSetting {
public:
    BatchSetting() : machine_(host_) {
        SetMachine(&machine_);
        ConsoleToStream(stderr, kBatchMessagePrefix);
        ConsoleRawBytes();
    }
    // The module table released and the library closed, as quitting the
    // viewer does; the catalogue's blocks stay, as they always do.
    ~BatchSetting() {
        FarFree(obj);
        obj = nullptr;
        if (libFile != nullptr) std::fclose(libFile);
        libFile = nullptr;
        ConsoleToStream(stdout, "");
        SetMachine(&host_);
    }
    BatchSetting(const BatchSetting&) = delete;
    BatchSetting& operator=(const BatchSetting&) = delete;

private:
    Machine& host_ = CurrentMachine();
    BatchMachine machine_;
};

// The first record's type and length: an OMF library begins with its header,
// an object file with its THEADR. Returns the page size for a library (the
// header fills the first page), 0 for an object file; false for anything else.
bool ReadFirstRecord(uint32_t& pageSize) {
    unsigned char bytes[omf::kHeaderSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, libFile);
    std::fseek(libFile, 0, SEEK_SET);
    const omf::RecordView first = omf::RecordAt(bytes, got, 0);
    if (first.fault == omf::RecordFault::HeaderCut || !omf::BeginsOmf(first.header.type))
        return false;
    pageSize = first.header.type == omf::kLibHeader
                   ? static_cast<uint32_t>(omf::kHeaderSize + first.header.length)
                   : 0;
    return true;
}

uint32_t Length(FILE* stream) {
    std::fseek(stream, 0, SEEK_END);
    const long length = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return static_cast<uint32_t>(length);
}

int RunForm(const BatchRequest& request, uint32_t pageSize) {
    switch (request.form) {
        case BatchForm::List:
            return ListLibrary(request);
        case BatchForm::Find:
            return FindName(request);
        case BatchForm::Json:
            return WriteJson(request, pageSize);
        case BatchForm::Extract:
            return ExtractModule(request);
        case BatchForm::Uses:
            return UsesName(request);
        case BatchForm::Pull:
            return GatherDefinitions(request, pageSize);
        case BatchForm::Check:
            return CheckLibrary(request, pageSize);
    }
    return kBatchFailed;
}
}  // namespace

void PathMessage(const char* path, const char* text) {
    ConPath(path);
    ConText(": ");
    ConText(text);
    ConText("\n");
}

int FinishOutput() {
    if (OutFlush()) return kBatchDone;
    ConText("standard output: write error\n");
    return kBatchFailed;
}

int RunBatch(const BatchRequest& request) {
    if (request.form == BatchForm::Pull) return PullNames(request);
    return ForEachLibrary(request);
}

int RunLibrary(const BatchRequest& request) {
    // The catalogue of a library read before in this run is left behind.
    ResetScanner();
    ResetCatalog();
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
    libLength = Length(libFile);
    uint32_t pageSize = 0;
    if (!ReadFirstRecord(pageSize)) {
        PathMessage(libPath, "not an OMF library or object file");
        return kBatchFailed;
    }
    // These forms walk the library module by module, with no catalogue.
    if (request.form == BatchForm::Uses || request.form == BatchForm::Pull ||
        request.form == BatchForm::Check)
        return RunForm(request, pageSize);
    if (!AllocModuleTable()) {
        PathMessage(libPath, objMax == 0 ? "too short for an OMF library (12 bytes at least)"
                                         : "no memory for the module table");
        return kBatchFailed;
    }
    // External names are read when they are shown, and for the JSON
    // document, so that the catalogue's limit on them holds there too.
    showExtern =
        (request.form == BatchForm::List && request.externs) || request.form == BatchForm::Json;
    unattended = 1;
    ScanLibrary();
    return RunForm(request, pageSize);
}
