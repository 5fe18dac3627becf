// File positions of 64 bits on every host: a library or a module past 2 or
// 4 GiB keeps its true offsets (long, which fseek and ftell take, has 32 bits
// on Windows).
#pragma once

#include <cstdint>
#include <cstdio>

// Moves the stream to `offset` from its start; false when it cannot.
inline bool SeekTo(FILE* stream, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// The stream's length, the stream left at its start.
inline uint64_t StreamLength(FILE* stream) {
#ifdef _WIN32
    _fseeki64(stream, 0, SEEK_END);
    const __int64 length = _ftelli64(stream);
#else
    fseeko(stream, 0, SEEK_END);
    const off_t length = ftello(stream);
#endif
    SeekTo(stream, 0);
    return length < 0 ? 0 : static_cast<uint64_t>(length);
}
