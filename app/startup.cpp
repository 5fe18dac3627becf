// Start-up: reads the command line, opens and measures the library, sizes the
// module table, refuses a file that is no OMF, then runs scan, mouse set-up,
// line list and viewer in turn.
#include "app/startup.h"

#include <cstring>

#include "app/batchline.h"
#include "batch/batch.h"
#include "input/mouse.h"
#include "lines/linelist.h"
#include "pc/files/infile.h"
#include "pc/pc.h"
#include "pc/text/codepage.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"
#include "scan/scanner.h"
#include "viewer/viewer.h"

namespace {
constexpr char kBuildDate[] = "Jan 04 1998";
// The second word is spelt with a Latin p, as the program always had it.
constexpr Cp866 kNotOpened(u8"Не откpыт входной файл ");

// The batch forms, which --help adds to the usage text.
constexpr char kBatchUsage[] =
    "\nWithout a screen, for scripts (options before the libraries; exit 0 done,\n"
    "1 not found or some finding, 2 error; messages on standard error):\n"
    "\tquorel --list [--externs] [--sizes] Infile.lib\n"
    "\tquorel --find NAME Infile.lib...\n"
    "\tquorel --uses NAME Infile.lib...\n"
    "\tquorel --pull NAME [--pull NAME]... [--json] Infile.lib...\n"
    "\tquorel --json Infile.lib\n"
    "\tquorel --extract MODULE|@OFFSET [--output FILE|-] [--force] Infile.lib\n"
    "\tquorel --check Infile.lib...\n"
    "\n\t--list     every module's line and its public names, as a report\n"
    "\t--externs  with --list: external names in place of public names\n"
    "\t--sizes    with --list: each module line with its size\n"
    "\t--find     the modules that define NAME (? any one character): module,\n"
    "\t           symbol, public, communal, alias, comdat or import, and the\n"
    "\t           module's offset; finding none, names that hold NAME\n"
    "\t--uses     the modules whose external names hold NAME (? as for --find):\n"
    "\t           module, name and the module's offset\n"
    "\t--pull     what a linker takes to resolve the NAMEs, breadth first: each\n"
    "\t           module, the name that took it and the module that needed it\n"
    "\t           (- for a NAME given); then each name no module defines\n"
    "\t--json     the modules with their offsets, sizes and names as JSON;\n"
    "\t           with --pull, what it takes and what is left as JSON\n"
    "\t--extract  the module copied out as F4 does it, or the one at OFFSET\n"
    "\t           (0x for hexadecimal); - for standard output; --force\n"
    "\t           replaces a file\n"
    "\t--check    what is wrong in the library, one line LIB:OFFSET: what each:\n"
    "\t           names its dictionary misses or misplaces, names two modules\n"
    "\t           define, modules off their pages, fill, checksums\n"
    "\tWith two or more libraries, searched in order as a linker searches them,\n"
    "\teach line begins with the library's path and a tab (as grep's do).\n"
#ifdef _WIN32
    "\nExamples, for the Command Prompt and PowerShell alike: why printf_ pulls in\n"
    "what it does; which modules call malloc_; which of three libraries defines\n"
    "sqrt_; a library checked after a build; a module copied out:\n"
    "\t> quorel --pull printf_ clib3r.lib math387r.lib\n"
    "\t> quorel --uses malloc_ clib3r.lib\n"
    "\t> quorel --find sqrt_ clib3r.lib math387r.lib plib3r.lib\n"
    "\t> quorel --check mylib.lib\n"
    "\t> quorel --extract printf.c --output printf.obj clib3r.lib\n"
    "What an import library imports, in PowerShell:\n"
    "\tPS> (quorel --json user32.lib | ConvertFrom-Json).modules.publics |\n"
    "\t      Where-Object kind -eq import | Select-Object name, dll, entry\n"
    "The exit status, in the Command Prompt and in PowerShell:\n"
    "\t> quorel --check mylib.lib >nul & if errorlevel 1 echo not sound\n"
    "\tPS> quorel --check mylib.lib > $null; if ($LASTEXITCODE) { 'not sound' }\n";
#else
    "\nExamples: why printf_ pulls in what it does; which modules call malloc_;\n"
    "which of three libraries defines sqrt_; what an import library imports; a\n"
    "library checked after a build:\n"
    "\t$ quorel --pull printf_ clib3r.lib math387r.lib\n"
    "\t$ quorel --uses malloc_ clib3r.lib\n"
    "\t$ quorel --find sqrt_ clib3r.lib math387r.lib plib3r.lib\n"
    "\t$ quorel --json user32.lib | python3 -c 'import json, sys; \\\n"
    "\t  print([(p[\"name\"], p[\"dll\"]) for m in json.load(sys.stdin)[\"modules\"]\n"
    "\t         for p in m[\"publics\"] if p[\"kind\"] == \"import\"])'\n"
    "\t$ quorel --check mylib.lib || echo 'mylib.lib: not sound'\n";
#endif

// The usage text, shown when no library was named and by --help.
void PrintUsage() {
    MessagePrintf(
        "\nLibrary viewer, %s\n\tusage: quorel Infile.lib [/ed]\n\n\t/e show 'external' "
        "also\n\t/d debug (detail) mode\n",
        kBuildDate);
}

// What --help adds below the usage text: the two tool questions and where
// the rest is told.
constexpr char kHelpTail[] =
    "\t--help show this text\n"
    "\t--version show the version and the licence\n\n"
    "The keys, the files it writes, the exit statuses: the manual page\n"
    "(man quorel) and README.md.\n";

// The version as GNU tools print it, with the copyright and the licence.
constexpr char kVersionTail[] =
    "Copyright (C) 2026 the quorel developers\n"
    "License MIT <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// A batch form: its options read, then the form run; its messages all go to
// standard error.
[[noreturn]] void RunBatchLine(int argc, char** argv) {
    MessagesToStream(stderr, kBatchMessagePrefix);
    BatchRequest request;
    const bool read = ReadBatchLine(argc, argv, request);
    MessagesToStream(stdout, "");
    ProgramExit(read ? RunBatch(request) : kBatchFailed);
}

// The two arguments every command-line tool answers, and the batch forms'
// options; any other first argument names the library (one called --help or
// --list is reached as ./--help or ./--list).
void AnswerToolQuestions(int argc, char** argv) {
    const char* first = argv[1];
    if (IsBatchOption(first)) RunBatchLine(argc, argv);
    if (std::strcmp(first, "--help") == 0) {
        PrintUsage();
        MessagePrintf("%s", kHelpTail);
        MessageText(kBatchUsage);
        ProgramExit(0);
    }
    if (std::strcmp(first, "--version") == 0) {
        MessagePrintf("quorel %s\n%s", QUOREL_VERSION, kVersionTail);
        ProgramExit(0);
    }
}

void ReadOptions(const char* letters) {
    for (const char* p = letters; *p != 0; ++p) {
        if (*p == 'E' || *p == 'e') showExtern = 1;
        if (*p == 'D' || *p == 'd') debugTrace = 1;
    }
}
}  // namespace

void OpenLibrary(const char* path) {
    libFile = OpenForReading(path);
    // A directory opens as a stream here, but it is no file to read: DOS
    // refuses it, and so do we.
    if (libFile != nullptr && !Measurable(libFile)) {
        std::fclose(libFile);
        libFile = nullptr;
    }
    if (libFile == nullptr) {
        MessageText(kNotOpened);
        MessagePath(path);
        MessageText("\n");
        ProgramExit(1);
    }
}

void RefuseNonOmf(const char* path) {
    unsigned char bytes[omf::kHeaderSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, libFile);
    std::fseek(libFile, 0, SEEK_SET);
    const omf::RecordView first = omf::RecordAt(bytes, got, 0);
    if (first.fault != omf::RecordFault::HeaderCut && omf::BeginsOmf(first.header.type)) return;
    MessageText("quorel: ");
    MessagePath(path);
    MessageText(": not an OMF library or object file\n");
    std::fclose(libFile);
    libFile = nullptr;
    ProgramExit(1);
}

uint32_t FileLength(FILE* stream) {
    std::fseek(stream, 0, SEEK_END);
    const long length = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return static_cast<uint32_t>(length);
}

void StartUp(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        ProgramExit(1);
    }
    AnswerToolQuestions(argc, argv);
    if (argc > 2) ReadOptions(argv[2]);
    libPath = argv[1];
    OpenLibrary(libPath);
    libLength = FileLength(libFile);
    if (!AllocModuleTable()) {
        MessageText("No memory for (OBJ *)obj\n");
        std::fclose(libFile);
        libFile = nullptr;
        ProgramExit(1);
    }
    RefuseNonOmf(libPath);
    MessageText("Please wait...\n");
    ScanLibrary();
    MouseInit();
    BuildLines();
    RunViewer();
}
