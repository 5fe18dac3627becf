// Output files on Windows: a name is opened for its information only (no
// access, reparse points not followed) to tell what it is; the file index and
// volume serial number tell the library; the new file is created with
// CREATE_NEW beside the target, flushed with FlushFileBuffers, and
// MoveFileEx replaces the name itself. Names go to Windows in UTF-16
// (pc/files/windows/widename.h).
#include "pc/files/outfile.h"

#include <io.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <iterator>

#include "pc/files/tempname.h"
#include "pc/files/temporary.h"
#include "pc/files/windows/widename.h"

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

// Why the new file could not be created, or could not take the target's name.
WriteResult CreateFaultOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return WriteResult::AccessDenied;
        case ERROR_WRITE_PROTECT:
            return WriteResult::ReadOnlyDisk;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return WriteResult::NameTooLong;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return WriteResult::DiskFull;
        default:
            return WriteResult::NotCreated;
    }
}

WriteResult ReplaceFaultOf(DWORD error) {
    const WriteResult fault = CreateFaultOf(error);
    return fault == WriteResult::NotCreated ? FaultOf(error) : fault;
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
        // A name too long holds nothing; creating there then fails and says so.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_FILENAME_EXCED_RANGE
                   ? NameKind::None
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

// Whether the process `pid` is gone. One that still runs, or that cannot be
// asked (another user's), is not.
bool ProcessGone(unsigned long pid) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
}

// Removes the new files that killed runs left in `folder`: only names of
// exactly the temporaries' pattern, of a process that is gone, that are
// ordinary files.
void RemoveLeftTemporaries(const std::string& folder) {
    constexpr wchar_t kPattern[] = L".quorel-*.tmp";
    const std::wstring pattern = FileApiName((folder + ".quorel-*.tmp").c_str());
    const std::wstring wideFolder = pattern.substr(0, pattern.size() - (std::size(kPattern) - 1));
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
    do {
        // The temporaries' names are ASCII; a name that is not is none of them.
        std::string name;
        for (const wchar_t* c = found.cFileName; *c != 0 && *c < 0x80; ++c)
            name += static_cast<char>(*c);
        const unsigned long pid =
            name.size() == std::wcslen(found.cFileName) ? TemporaryOwner(name.c_str()) : 0;
        if (pid != 0 && pid != GetCurrentProcessId() && (found.dwFileAttributes & kNotAFile) == 0 &&
            ProcessGone(pid))
            DeleteFileW((wideFolder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

unsigned outputSerial = 0;  // makes each new file's own name differ from the last

}  // namespace

NameKind KindOfName(const char* name, FILE* library) {
    return Inspect(name, library);
}

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    return name;
}

bool CreateOutput(OutputFile& file, const char* target) {
    // The folder: everything up to the last separator, or the drive of "C:name".
    const std::string folder(target, static_cast<size_t>(FileNameOf(target) - target));
    RemoveLeftTemporaries(folder);
    file.fault = WriteResult::NotCreated;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = TemporaryFileName(folder, GetCurrentProcessId(), ++outputSerial);
        // The name is kept before the file exists, so that a Ctrl+C handled
        // right after the create still finds it.
        KeepTemporaryName(file.temporary.c_str());
        // Shared for deletion only: a handler of Ctrl+C may remove it while it is open.
        const HANDLE h =
            CreateFileW(FileApiName(file.temporary.c_str()).c_str(), GENERIC_WRITE,
                        FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.handle = reinterpret_cast<std::intptr_t>(h);
            file.fault = WriteResult::Written;
            return true;
        }
        const DWORD error = GetLastError();
        ForgetTemporaryName();
        if (error != ERROR_FILE_EXISTS) {
            file.fault = CreateFaultOf(error);
            break;
        }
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
    // On the disk before it takes the target's name, so that a power cut
    // leaves the old file or the whole new one.
    if (result == WriteResult::Written && !FlushFileBuffers(h)) result = FaultOf(GetLastError());
    // The name may have changed while the file was written or the question
    // waited: look again just before the replace.
    if (result == WriteResult::Written) result = RefusalOf(Inspect(target, library));
    if (!CloseHandle(h) && result == WriteResult::Written) result = FaultOf(GetLastError());
    if (result == WriteResult::Written &&
        !MoveFileExW(FileApiName(file.temporary.c_str()).c_str(), FileApiName(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        result = ReplaceFaultOf(GetLastError());
    if (result != WriteResult::Written) DeleteFileW(FileApiName(file.temporary.c_str()).c_str());
    ForgetTemporaryName();
    return result;
}
