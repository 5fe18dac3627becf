// Output files on a POSIX host: lstat tells what a name is, the new file is
// opened with O_EXCL beside the target, flushed with fsync, and rename()
// replaces the name itself, never what a link points to.
#include "pc/files/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "pc/files/tempname.h"
#include "pc/files/temporary.h"

namespace {

WriteResult FaultOf(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return WriteResult::DiskFull;
        case EFBIG:
            return WriteResult::TooLarge;
        default:
            return WriteResult::Failed;
    }
}

// Why the new file could not be created.
WriteResult CreateFaultOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return WriteResult::AccessDenied;
        case EROFS:
            return WriteResult::ReadOnlyDisk;
        case ENAMETOOLONG:
            return WriteResult::NameTooLong;
        case ENOSPC:
        case EDQUOT:
            return WriteResult::DiskFull;
        default:
            return WriteResult::NotCreated;
    }
}

// Why the new file could not take the target's name.
WriteResult ReplaceFaultOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EBUSY:
            return WriteResult::AccessDenied;
        case EROFS:
            return WriteResult::ReadOnlyDisk;
        case EISDIR:
        case ENOTDIR:
            return WriteResult::NotAFile;
        case ENAMETOOLONG:
            return WriteResult::NameTooLong;
        default:
            return FaultOf(error);
    }
}

// A file is read-only when its permission bits give nobody write access,
// whatever root may do, or when this process may not write it (an immutable
// file included).
bool Writable(const char* name, const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

// A path that leads nowhere (a folder missing, not a folder, not to be
// searched, or a name too long) holds nothing; creating there then fails
// and tells why.
bool LeadsNowhere(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ENAMETOOLONG ||
           error == ELOOP;
}

NameKind Inspect(const char* name, FILE* library, struct stat& info) {
    if (lstat(name, &info) != 0) return LeadsNowhere(errno) ? NameKind::None : NameKind::Other;
    if (!S_ISREG(info.st_mode)) return NameKind::Other;
    struct stat lib {};
    if (library != nullptr && fstat(fileno(library), &lib) == 0 && lib.st_dev == info.st_dev &&
        lib.st_ino == info.st_ino)
        return NameKind::Library;
    return Writable(name, info) ? NameKind::File : NameKind::ReadOnlyFile;
}

// Whether the process `pid` is gone. One that exists (whoever runs it, a
// later process that got the same id included) is not, and neither is an id
// past what a process id holds here (no run on this system made that name;
// to kill() it would name a process group).
bool ProcessGone(unsigned long pid) {
    if (pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the new files that killed runs left in `folder`: only names of
// exactly the temporaries' pattern, of a process that is gone, that are
// ordinary files of this user.
void RemoveLeftTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const unsigned long pid = TemporaryOwner(entry->d_name);
        if (pid == 0 || pid == static_cast<unsigned long>(getpid()) || !ProcessGone(pid)) continue;
        struct stat info {};
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == geteuid())
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

unsigned outputSerial = 0;  // makes each new file's own name differ from the last

}  // namespace

NameKind KindOfName(const char* name, FILE* library) {
    struct stat info {};
    return Inspect(name, library, info);
}

const char* FileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool CreateOutput(OutputFile& file, const char* target) {
    const std::string folder(target, static_cast<size_t>(FileNameOf(target) - target));
    RemoveLeftTemporaries(folder);
    file.fault = WriteResult::NotCreated;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary =
            TemporaryFileName(folder, static_cast<unsigned long>(getpid()), ++outputSerial);
        // The name is kept before the file exists, so that a signal that
        // ends the program right after the open still finds it.
        KeepTemporaryName(file.temporary.c_str());
        const int fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.handle = fd;
            file.fault = WriteResult::Written;
            return true;
        }
        ForgetTemporaryName();
        if (errno != EEXIST) {
            file.fault = CreateFaultOf(errno);
            break;
        }
    }
    file.temporary.clear();
    file.handle = -1;
    return false;
}

void WriteOutput(OutputFile& file, const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (file.fault == WriteResult::Written && count > 0) {
        const ssize_t written = write(static_cast<int>(file.handle), next, count);
        if (written > 0) {
            next += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            file.fault = WriteResult::Failed;
        } else if (errno != EINTR) {
            file.fault = FaultOf(errno);
        }
    }
}

WriteResult CommitOutput(OutputFile& file, const char* target, FILE* library) {
    const int fd = static_cast<int>(file.handle);
    file.handle = -1;
    WriteResult result = file.fault;
    // On the disk before it takes the target's name, so that a power cut
    // leaves the old file or the whole new one.
    if (result == WriteResult::Written && fsync(fd) != 0) result = FaultOf(errno);
    if (result == WriteResult::Written) {
        // The name may have changed while the file was written or the
        // question waited: look again just before the replace.
        struct stat old {};
        const NameKind kind = Inspect(target, library, old);
        if (kind == NameKind::File) {
            // Keeping the old permissions is a courtesy; the file is sound without it.
            (void)fchmod(fd, old.st_mode & 0777);
        }
        result = RefusalOf(kind);
    }
    if (close(fd) != 0 && result == WriteResult::Written) result = FaultOf(errno);
    if (result == WriteResult::Written && rename(file.temporary.c_str(), target) != 0)
        result = ReplaceFaultOf(errno);
    if (result != WriteResult::Written) unlink(file.temporary.c_str());
    ForgetTemporaryName();
    return result;
}
