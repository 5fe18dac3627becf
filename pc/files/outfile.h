// The host's file services for the files the viewer writes (the exported
// module and the report). A file is never written in place: it is written
// whole under a name of its own beside its target, created exclusively, and
// only when every write has succeeded does it take the target's name in one
// step. On any failure the target stays as it was and the new file is
// removed. Names are looked at as they stand: a link is never followed, and
// nothing that could block (a FIFO, a device) is ever opened.
//
// Each host gives its own version of these four routines: POSIX in
// pc/files/posix/outfile.cpp, Windows in pc/files/windows/outfile.cpp. Before it creates
// a new file, each removes what a killed run of the program left in that
// folder (see pc/files/temporary.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What a name stands for, the name itself (a link counts as Other).
enum class NameKind : uint8_t {
    None,          // nothing of that name, or a path that leads nowhere (the create tells why)
    File,          // an ordinary file that may be replaced
    ReadOnlyFile,  // an ordinary file without write permission (for root too)
    Library,       // the file that `library` has open: this name or a hard link to it
    Other,         // a directory, link, FIFO, device or socket, or a name that cannot be looked at
};

// Where the file's own name begins in `path`: after its last directory
// separator, '/' on POSIX; '/', '\\' or a drive's ':' on Windows.
const char* FileNameOf(const char* path);

// `library` is the open library stream, or nullptr when none is to be told apart.
NameKind KindOfName(const char* name, FILE* library);

// How writing a file ended. Every outcome but Written is a failure the user
// is told of, in the line FailureLine gives.
enum class WriteResult : uint8_t {
    Written,        // the new file stands under the target's name
    NotAFile,       // the target's name holds a directory, link, FIFO or device
    IsLibrary,      // the target's name is the library's (or a hard link to it)
    ReadOnlyFile,   // the target is a file that may not be written
    AccessDenied,   // the folder may not be written, or the file is locked or immutable
    ReadOnlyDisk,   // the file system is mounted read-only
    NameTooLong,    // the name or the new file's own name passes the system's limit
    NotCreated,     // the new file cannot be created for any other reason
    DiskFull,       // the file system or the user's quota is full
    TooLarge,       // the process's file size limit was reached
    Failed,         // any other failure of a write, the flush, the close or the replace
    ReadFailed,     // what was to be written could not be read
    SourceShort,    // what was to be written is shorter than it was
    SourceDamaged,  // what was to be written is not what it was (a module no more)
};

// The one line that tells the user why nothing was written; nullptr for Written.
const char* FailureLine(WriteResult result);

// The failure for a name of this kind, Written for None and File (these may be written).
WriteResult RefusalOf(NameKind kind);

// A new file being written beside its target.
struct OutputFile {
    std::intptr_t handle = -1;                 // the host's descriptor or handle
    std::string temporary;                     // its own name, in the target's folder
    WriteResult fault = WriteResult::Written;  // the first failure; later writes are skipped
};

// Creates the new file in the folder of `target` (the part of it before its
// last directory separator). False when it cannot be created, the reason in
// `fault`; nothing is left then.
bool CreateOutput(OutputFile& file, const char* target);

// Appends bytes; a failure is kept in `fault` and reported by CommitOutput.
void WriteOutput(OutputFile& file, const void* bytes, std::size_t count);

// Flushes the new file to the disk, closes it and, when nothing failed and
// the target's name is still None or File, puts it in the target's place (a
// replaced file's permissions are kept). Otherwise it removes the new file
// and leaves the target as it was.
WriteResult CommitOutput(OutputFile& file, const char* target, FILE* library);
