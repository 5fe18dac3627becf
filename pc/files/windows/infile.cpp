// The library on Windows: an open there does not wait for a writer, so the
// file is opened as it is and then told apart by what was opened. The name
// goes to Windows in UTF-16 (pc/files/windows/widename.h).
#include "pc/files/infile.h"

#include <sys/stat.h>

#include "pc/files/windows/widename.h"

FILE* OpenForReading(const char* path) {
    FILE* stream = _wfopen(FileApiName(path).c_str(), L"rb");
    struct stat info {};
    if (stream != nullptr && fstat(_fileno(stream), &info) == 0 && S_ISFIFO(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}
