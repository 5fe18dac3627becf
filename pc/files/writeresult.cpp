// What the user is told when a file cannot be written: one line for each
// kind of failure, the same on every host.
#include "pc/files/outfile.h"

namespace {
struct FailureText {
    WriteResult result;
    const char* line;
};
// Each line fits the error box (28 characters) and ends in "nothing written"
// when the writing had begun, "not written" when it could not begin or what
// was to be written was wrong.
constexpr FailureText kFailureLines[] = {
    {WriteResult::NotAFile, "Not a file: not written"},
    {WriteResult::IsLibrary, "Is the library: not written"},
    {WriteResult::ReadOnlyFile, "Read-only file: not written"},
    {WriteResult::AccessDenied, "Access denied: not written"},
    {WriteResult::ReadOnlyDisk, "Read-only disk: not written"},
    {WriteResult::NameTooLong, "Name too long: not written"},
    {WriteResult::NotCreated, "Cannot create: not written"},
    {WriteResult::DiskFull, "Disk full: nothing written"},
    {WriteResult::TooLarge, "File too large: not written"},
    {WriteResult::Failed, "Write error: nothing written"},
    {WriteResult::ReadFailed, "Read error: nothing written"},
    {WriteResult::SourceShort, "Library shrank: not written"},
    {WriteResult::SourceDamaged, "Module damaged: not written"},
};
}  // namespace

const char* FailureLine(WriteResult result) {
    for (const FailureText& text : kFailureLines)
        if (text.result == result) return text.line;
    return nullptr;
}

WriteResult RefusalOf(NameKind kind) {
    switch (kind) {
        case NameKind::None:
        case NameKind::File:
            return WriteResult::Written;
        case NameKind::ReadOnlyFile:
            return WriteResult::ReadOnlyFile;
        case NameKind::Library:
            return WriteResult::IsLibrary;
        case NameKind::Other:
            return WriteResult::NotAFile;
    }
    return WriteResult::NotAFile;
}
