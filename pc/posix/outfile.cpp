// Output files on a POSIX host: lstat tells what a name is, the new file is
// opened with O_EXCL beside the target, and rename() replaces the name
// itself, never what a link points to.
#include "pc/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/temporary.h"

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

// A file is read-only when its permission bits give nobody write access,
// whatever root may do, or when this process may not write it.
bool Writable(const char* name, const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

NameKind Inspect(const char* name, FILE* library, struct stat& info) {
    if (lstat(name, &info) != 0) return errno == ENOENT ? NameKind::None : NameKind::Other;
    if (!S_ISREG(info.st_mode)) return NameKind::Other;
    struct stat lib {};
    if (library != nullptr && fstat(fileno(library), &lib) == 0 && lib.st_dev == info.st_dev &&
        lib.st_ino == info.st_ino)
        return NameKind::Library;
    return Writable(name, info) ? NameKind::File : NameKind::ReadOnlyFile;
}

unsigned outputSerial = 0;  // makes each new file's own name differ from the last

}  // namespace

NameKind KindOfName(const char* name, FILE* library) {
    struct stat info {};
    return Inspect(name, library, info);
}

bool CreateOutput(OutputFile& file, const char* target) {
    const char* slash = std::strrchr(target, '/');
    const std::string folder(target, slash != nullptr ? slash + 1 - target : 0);
    file.fault = WriteResult::Written;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = folder + ".quorel-" + std::to_string(getpid()) + "-" +
                         std::to_string(++outputSerial) + ".tmp";
        const int fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.handle = fd;
            KeepTemporaryName(file.temporary.c_str());
            return true;
        }
        if (errno != EEXIST) break;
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
    if (result == WriteResult::Written) {
        // The name may have changed while the file was written or the
        // question waited: look again just before the replace.
        struct stat old {};
        const NameKind kind = Inspect(target, library, old);
        if (kind == NameKind::File) {
            // Keeping the old permissions is a courtesy; the file is sound without it.
            (void)fchmod(fd, old.st_mode & 0777);
        } else if (kind != NameKind::None) {
            result = WriteResult::NotCreated;
        }
    }
    if (close(fd) != 0 && result == WriteResult::Written) result = FaultOf(errno);
    if (result == WriteResult::Written && rename(file.temporary.c_str(), target) != 0)
        result = FaultOf(errno);
    if (result != WriteResult::Written) unlink(file.temporary.c_str());
    ForgetTemporaryName();
    return result;
}
