// Fuzz target: library bytes through the whole read side of the program.
// The bytes become a library file of a scratch directory (in memory where
// /dev/shm exists), opened as start-up opens it. The library is scanned and catalogued (with or
// without external names, with heap failures and Ignore/Exit answers taken from the input), the
// line list is built and rebuilt under the viewer's fold keys, every line is formatted in every
// display mode and matched against a search text, and the report is written to a scratch directory
// and read back. Then the batch forms run on the same file (--list, --list --externs, --find,
// --json, --extract of the first modules by offset into a file and to standard output, through the
// export's checked walk), and the module walk itself is checked: each module lies inside the file,
// after the one before, and an extract holds exactly its bytes.
//
// Input layout (see fuzz/make_seeds.cpp, which writes seeds in this form):
//   byte 0      option bits: 1 E, 2 D, 4 showDetail, 8 showClass;
//               the high nibble n makes heap allocation 4 * n fail (0: none)
//   byte 1      the answer to the Ignore/Exit question: 0 I, 1 E, 2 "x" then
//               I, 3 end of input
//   byte 2      the count k of fold operations (low nibble), then k bytes
//   byte        the search text's length L (mod 21), then L bytes
//   the rest    the library
// A fatal path ends with ProgramEnded, which ends the run cleanly.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/reset.h"
#include "app/startup.h"
#include "batch/batch.h"
#include "batch/walk.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/scripted.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "viewer/export.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {

std::string scratchDir;
std::string libraryPath;  // argument 1 as typed: no '.', so the report is <path>.rep
std::string reportPath;

// A byte source over the input's front part; zeros once it runs out.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_library: %s\n", what);
    std::abort();
}

// Every line in the current display mode: the text fits the shared buffer
// with the longest form (a 64-character module name with its size), and the
// search looks at it as the viewer would.
void FormatAll() {
    if (lineCount > kLineListSize) Fail("lineCount beyond the line table");
    for (uint32_t n = 1; n <= lineCount; ++n) {
        const LineEntry& e = LineList[n - 1];
        if (e.module >= objCount) Fail("line of a module that is not catalogued");
        FormatLine(n);
        const size_t length = std::strlen(textBuf);
        if (length > 70) Fail("line text longer than 70 characters");
        for (char* p = textBuf; *p != 0; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        (void)MatchLine(textBuf);
    }
}

// The report: each list line's text as FormatLine gives it, ended by 13 10.
void Report() {
    std::remove(reportPath.c_str());  // so no overwrite question waits for a key
    WriteReport();
    std::string expected;
    for (uint32_t n = 1; n <= lineCount; ++n) {
        FormatLine(n);
        expected += textBuf;
        expected += "\r\n";
    }
    FILE* in = std::fopen(reportPath.c_str(), "rb");
    if (in == nullptr) Fail("report not written");
    std::string written;
    for (int c; (c = std::fgetc(in)) != EOF;) written += static_cast<char>(c);
    std::fclose(in);
    if (written != expected) Fail("the report differs from the list's lines");
}

// The viewer's Enter on module m.
void ToggleModule(uint16_t m) {
    CycleFold(*obj[m]);
    RebuildLines();
}

void Operate(uint8_t op) {
    switch (op & 7) {
        case 0:  // F3: all publics on or off
            allPublics = allPublics ? 0 : 1;
            if (allPublics) allExterns = 0;
            BuildLines();
            break;
        case 1:  // F5: all externals on or off, only with the option E
            if (showExtern == 0) break;
            allExterns = allExterns ? 0 : 1;
            if (allExterns) allPublics = 0;
            BuildLines();
            break;
        case 2:  // Enter on a module
        case 3:
            if (objCount != 0) ToggleModule(static_cast<uint16_t>((op >> 3) % objCount));
            break;
        case 4:
            showDetail = showDetail ? 0 : 1;
            break;
        case 5:
            showClass = static_cast<uint16_t>(1 - showClass);
            break;
        case 6:
            FormatAll();
            break;
        case 7:
            Report();
            break;
    }
}

// The module walk over the bytes in memory: the modules in order, each
// inside the file and named within its THEADR; the offsets of the first few.
std::vector<uint64_t> WalkModules(const uint8_t* lib, size_t size) {
    SpanSource source(lib, size);
    ModuleWalker walker(source, size);
    std::vector<uint64_t> offsets;
    uint64_t end = 0;
    while (const WalkedModule* m = walker.Next()) {
        if (m->offset < end || m->size == 0 || m->offset + m->size > size)
            Fail("a walked module outside the file or before the one before it");
        if (lib[m->offset] != 0x80) Fail("a walked module that does not begin with its THEADR");
        end = m->offset + m->size;
        if (offsets.size() < 3) offsets.push_back(m->offset);
    }
    if (walker.End().offset > size) Fail("the walk stopped past the file's end");
    return offsets;
}

// The batch forms on the library file, their output to the silenced
// standard output; an extract by offset into a scratch file holds exactly
// the module's bytes.
void RunBatchForms(const uint8_t* lib, size_t size) {
    const std::vector<uint64_t> offsets = WalkModules(lib, size);
    // The forms' messages (a damaged library's above all) go nowhere; a
    // sanitizer's report of a fault in them still reaches standard error.
    std::fflush(stderr);
    const int savedStderr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    if (savedStderr < 0 || devNull < 0 || dup2(devNull, 2) < 0)
        Fail("cannot silence standard error");
    close(devNull);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(savedStderr)));
    const std::string extractPath = scratchDir + "/module";
    std::vector<std::string> names;
    for (const uint64_t offset : offsets) names.push_back("@" + std::to_string(offset));
    const auto run = [&](BatchForm form, const char* name, bool externs, const char* output) {
        BatchRequest request;
        request.form = form;
        request.name = name;
        request.externs = externs;
        request.output = output;
        request.force = true;
        request.library = libPath;
        request.libraries = {libPath};
        if (form == BatchForm::Pull) request.pulled = {name};
        return RunBatch(request);
    };
    run(BatchForm::List, nullptr, false, nullptr);
    run(BatchForm::List, nullptr, true, nullptr);
    run(BatchForm::Find, "_?", false, nullptr);
    run(BatchForm::Json, nullptr, false, nullptr);
    run(BatchForm::Uses, "_?", false, nullptr);
    run(BatchForm::Check, nullptr, false, nullptr);
    run(BatchForm::Pull, "_a", false, nullptr);
    for (const std::string& name : names) {
        run(BatchForm::Extract, name.c_str(), false, "-");
        std::remove(extractPath.c_str());
        if (run(BatchForm::Extract, name.c_str(), false, extractPath.c_str()) == kBatchFailed)
            continue;
        // Written: the module's bytes from its offset on, the file's own.
        FILE* in = std::fopen(extractPath.c_str(), "rb");
        if (in == nullptr) continue;
        const uint64_t offset = std::stoull(name.substr(1));
        std::vector<uint8_t> got(size + 1);
        const size_t count = std::fread(got.data(), 1, got.size(), in);
        std::fclose(in);
        if (offset + count > size || std::memcmp(got.data(), lib + offset, count) != 0)
            Fail("an extract that is not the module's bytes");
    }
    std::remove(extractPath.c_str());
    std::fflush(stderr);
    dup2(savedStderr, 2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
    close(savedStderr);
}

void Run(const uint8_t* data, size_t size) {
    Reader head{data, size};
    const uint8_t options = head.Next();
    const uint8_t answer = head.Next();
    const uint8_t opCount = head.Next() & 15;
    uint8_t ops[15];
    for (unsigned i = 0; i < opCount; ++i) ops[i] = head.Next();
    const unsigned searchLen = head.Next() % 21;
    char search[21] = {};
    for (unsigned i = 0; i < searchLen; ++i) {
        // The line editor holds no character below 32, and the prompt
        // upper-cases the Latin letters.
        uint8_t c = head.Next();
        if (c < 32) c = '?';
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        search[i] = static_cast<char>(c);
    }
    const uint8_t* lib = data + head.pos;
    const size_t libSize = size - head.pos;

    ScriptedMachine machine;
    SetMachine(&machine);
    ResetProgramState();
    machine.failAllocAt = (options >> 4) * 4u;

    showExtern = options & 1;
    debugTrace = (options >> 1) & 1;
    std::memcpy(searchText, search, sizeof search);
    searchLength = static_cast<uint16_t>(std::strlen(searchText));

    static const char* const kAnswers[] = {"I", "E", "x\nI", ""};
    const char* answerText = kAnswers[answer & 3];
    FILE* answers = answerText[0] != 0
                        ? fmemopen(const_cast<char*>(answerText), std::strlen(answerText), "r")
                        : std::fopen("/dev/null", "r");
    if (answers == nullptr) Fail("cannot open the answer stream");
    FILE* savedStdin = stdin;
    stdin = answers;

    // The library as start-up opens it: a file of the scratch directory,
    // named by a path without '.' so that the report lands beside it.
    libPath = libraryPath.c_str();
    {
        FILE* out = std::fopen(libPath, "wb");
        if (out == nullptr || std::fwrite(lib, 1, libSize, out) != libSize || std::fclose(out) != 0)
            Fail("cannot write the library file");
    }

    try {
        OpenLibrary(libPath);
        libLength = FileLength(libFile);
        objMax = libLength / 12;
        if (objMax > 16000) objMax = 16000;
        obj = static_cast<OBJ**>(FarMalloc(objMax * static_cast<uint32_t>(sizeof(OBJ*))));
        if (obj != nullptr) {
            RefuseNonOmf(libPath);
            ScanLibrary();
            if (objCount > objMax) Fail("more modules than the table holds");
            // The export copies each module's extent from its offset on.
            for (uint16_t m = 0; m < objCount; ++m)
                if (ModuleEnd(m) < obj[m]->offset) Fail("a module ends before it begins");
            BuildLines();
            showDetail = (options >> 2) & 1;
            showClass = (options >> 3) & 1;
            for (unsigned i = 0; i < opCount; ++i) Operate(ops[i]);
            for (int mode = 0; mode < 4; ++mode) {
                showDetail = mode & 1;
                showClass = static_cast<uint16_t>(mode >> 1);
                FormatAll();
            }
            Report();
        }
    } catch (const ProgramEnded& end) {
        if (end.code != 1) Fail("a fatal path ended with a code other than 1");
    } catch (const ScriptStalled&) {
        Fail("waited for a key");
    }
    // The library file is as it was written.
    {
        FILE* in = std::fopen(libPath, "rb");
        std::vector<uint8_t> after(libSize + 1);
        if (in == nullptr || std::fread(after.data(), 1, after.size(), in) != libSize ||
            (libSize != 0 && std::memcmp(after.data(), lib, libSize) != 0))
            Fail("the library bytes changed");
        std::fclose(in);
    }

    stdin = savedStdin;
    std::fclose(answers);
    // The program never frees the catalogue, which lives for one library; a
    // fuzzer reads millions.
    FarFree(obj);
    FarFreeKept();
    ResetProgramState();  // closes libFile
    libPath = libraryPath.c_str();
    RunBatchForms(lib, libSize);
    std::remove(reportPath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scratch directory for the report; its path holds no '.', since the
    // report's name is the library path cut before its first '.'.
    char shm[] = "/dev/shm/quorel-fuzz-XXXXXX";
    char tmp[] = "/tmp/quorel-fuzz-XXXXXX";
    const char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) Fail("cannot make a scratch directory");
    scratchDir = dir;
    libraryPath = scratchDir + "/lib";
    reportPath = libraryPath + ".rep";
    // The program's messages and trace lines are of no interest here.
    if (std::getenv("QUOREL_FUZZ_STDOUT") == nullptr &&
        std::freopen("/dev/null", "w", stdout) == nullptr)
        Fail("cannot silence standard output");
    std::atexit([] {
        std::remove(libraryPath.c_str());
        rmdir(scratchDir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
