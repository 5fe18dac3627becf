// Output files on Windows: a name is opened for its information only (no
// access, reparse points not followed) to tell what it is; the file index and
// volume serial number tell the library; the new file is created with
// CREATE_NEW beside the target, and MoveFileEx replaces the name itself.
// Names go to Windows in UTF-16 (pc/win32/widename.h).
#include "pc/outfile.h"

#include <io.h>
#include <windows.h>

#include <cstring>

#include "pc/win32/widename.h"

namespace {

WriteResult FaultOf(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return WriteResult::DiskFull;
        case ERROR_FILE_TOO_LARGE:
            return WriteResult::TooLarge;
        default:
            return WriteResult::Failed;
    }
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

NameKind Inspect(const char* name, FILE* library) {
    const HANDLE h = CreateFileW(
        FileApiName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameKind::None
                                                                              : NameKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    constexpr DWORD kNotAFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (!disk || (info.dwFileAttributes & kNotAFile) != 0) return NameKind::Other;
    if (library != nullptr) {
        const HANDLE lib = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(library)));
        BY_HANDLE_FILE_INFORMATION libInfo{};
        if (lib != INVALID_HANDLE_VALUE && GetFileInformationByHandle(lib, &libInfo) &&
            SameFile(info, libInfo))
            return NameKind::Library;
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? NameKind::ReadOnlyFile
                                                                  : NameKind::File;
}

unsigned outputSerial = 0;  // makes each new file's own name differ from the last

}  // namespace

NameKind KindOfName(const char* name, FILE* library) {
    return Inspect(name, library);
}

bool CreateOutput(OutputFile& file, const char* target) {
    // The folder: everything up to the last separator, or the drive of "C:name".
    const char* end = target;
    for (const char* p = target; *p != 0; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') end = p + 1;
    const std::string folder(target, static_cast<size_t>(end - target));
    file.fault = WriteResult::Written;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = folder + ".quorel-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++outputSerial) + ".tmp";
        const HANDLE h = CreateFileW(FileApiName(file.temporary.c_str()).c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.handle = reinterpret_cast<std::intptr_t>(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    file.temporary.clear();
    file.handle = -1;
    return false;
}

void WriteOutput(OutputFile& file, const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    const HANDLE h = reinterpret_cast<HANDLE>(file.handle);
    while (file.fault == WriteResult::Written && count > 0) {
        constexpr std::size_t kChunk = 1u << 30;
        const DWORD want = static_cast<DWORD>(count < kChunk ? count : kChunk);
        DWORD written = 0;
        if (!WriteFile(h, next, want, &written, nullptr)) {
            file.fault = FaultOf(GetLastError());
        } else if (written == 0) {
            file.fault = WriteResult::Failed;
        } else {
            next += written;
            count -= written;
        }
    }
}

WriteResult CommitOutput(OutputFile& file, const char* target, FILE* library) {
    const HANDLE h = reinterpret_cast<HANDLE>(file.handle);
    file.handle = -1;
    WriteResult result = file.fault;
    if (result == WriteResult::Written) {
        // The name may have changed while the file was written or the
        // question waited: look again just before the replace.
        const NameKind kind = Inspect(target, library);
        if (kind != NameKind::File && kind != NameKind::None) result = WriteResult::NotCreated;
    }
    if (!CloseHandle(h) && result == WriteResult::Written) result = FaultOf(GetLastError());
    if (result == WriteResult::Written &&
        !MoveFileExW(FileApiName(file.temporary.c_str()).c_str(), FileApiName(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        result = FaultOf(GetLastError());
    if (result != WriteResult::Written) DeleteFileW(FileApiName(file.temporary.c_str()).c_str());
    return result;
}
