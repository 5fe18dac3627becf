// Start-up: reads the command line, opens and measures the library, sizes the
// module table, refuses a file that is no OMF, then runs scan, mouse set-up,
// line list and viewer in turn.
#include "app/startup.h"

#include <sys/stat.h>

#include <cstring>

#include "input/mouse.h"
#include "lines/linelist.h"
#include "pc/codepage.h"
#include "pc/conout.h"
#include "pc/infile.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/scanner.h"
#include "viewer/viewer.h"

namespace {
constexpr char kBuildDate[] = "Jan 04 1998";
constexpr uint32_t kObjLimit = 16000;
// The second word is spelt with a Latin p, as the program always had it.
constexpr Cp866 kNotOpened(u8"Не откpыт входной файл ");

// The usage text, shown when no library was named and by --help.
void PrintUsage() {
    ConPrintf(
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

// The two arguments every command-line tool answers; any other first
// argument names the library (one called --help is reached as ./--help).
void AnswerToolQuestions(const char* first) {
    if (std::strcmp(first, "--help") == 0) {
        PrintUsage();
        ConPrintf("%s", kHelpTail);
        ProgramExit(0);
    }
    if (std::strcmp(first, "--version") == 0) {
        ConPrintf("quorel %s\n%s", QUOREL_VERSION, kVersionTail);
        ProgramExit(0);
    }
}

void ReadOptions(const char* letters) {
    for (const char* p = letters; *p != 0; ++p) {
        if (*p == 'E' || *p == 'e') showExtern = 1;
        if (*p == 'D' || *p == 'd') debugTrace = 1;
    }
}

// A stream that cannot seek (a terminal, a pipe) cannot be measured either.
bool Seekable(FILE* stream) {
    return std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) >= 0 &&
           std::fseek(stream, 0, SEEK_SET) == 0;
}
}  // namespace

void OpenLibrary(const char* path) {
    libFile = OpenForReading(path);
    // A directory opens as a stream here, but it is no file to read: DOS
    // refuses it, and so do we.
    struct stat info;
    if (libFile != nullptr &&
        (fstat(fileno(libFile), &info) != 0 || S_ISDIR(info.st_mode) || !Seekable(libFile))) {
        std::fclose(libFile);
        libFile = nullptr;
    }
    if (libFile == nullptr) {
        ConText(kNotOpened);
        ConPath(path);
        ConText("\n");
        ProgramExit(1);
    }
}

void RefuseNonOmf(const char* path) {
    const int first = std::fgetc(libFile);
    std::fseek(libFile, 0, SEEK_SET);
    if (first == omf::kLibHeader || first == omf::kTheadr) return;
    ConText("quorel: ");
    ConPath(path);
    ConText(": not an OMF library or object file\n");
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
    AnswerToolQuestions(argv[1]);
    if (argc > 2) ReadOptions(argv[2]);
    libPath = argv[1];
    OpenLibrary(libPath);
    libLength = FileLength(libFile);
    objMax = libLength / 12;
    if (objMax > kObjLimit) objMax = kObjLimit;
    obj = static_cast<OBJ**>(FarMalloc(objMax * static_cast<uint32_t>(sizeof(OBJ*))));
    if (obj == nullptr) {
        ConText("No memory for (OBJ *)obj\n");
        std::fclose(libFile);
        libFile = nullptr;
        ProgramExit(1);
    }
    RefuseNonOmf(libPath);
    ConText("Please wait...\n");
    ScanLibrary();
    MouseInit();
    BuildLines();
    RunViewer();
}
