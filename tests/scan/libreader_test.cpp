// The scan's reader gives the same bytes, positions and end flags whether it
// holds the file mapped in place or reads it in blocks: the same reads, at
// the start, across the blocks' edges and past the end, in both.
#include "scan/libreader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scan/library.h"
#include "tests/support/run.h"
#include "tests/support/state.h"

namespace {

struct Step {
    long seek;          // where the read begins
    std::size_t count;  // bytes read: one at a time, as a view, or copied
};

// What every read gave, in one text: its bytes (or "none"), the position
// after it and the end flag.
std::string ReadAll(const std::string& path, std::size_t size, bool inPlace,
                    const std::vector<Step>& steps) {
    FreshMachine();
    libFile = std::fopen(path.c_str(), "rb");
    EXPECT_NE(libFile, nullptr);
    LibAttach(inPlace);
    // A POSIX host maps a regular file: all of it is held at once. Windows
    // maps none, and the reader takes blocks either way.
#ifdef _WIN32
    constexpr bool kHostMaps = false;
#else
    constexpr bool kHostMaps = true;
#endif
    EXPECT_EQ(libBlockEnd - libBlockPos, inPlace && kHostMaps ? static_cast<long>(size) : 0L);
    std::string seen;
    auto mark = [&] { seen += " @" + std::to_string(LibTell()) + (LibEof() ? " eof" : "") + "\n"; };
    for (const Step& s : steps) {
        LibSeek(s.seek);
        for (std::size_t i = 0; i < s.count; ++i) seen += std::to_string(LibGetc()) + ",";
        mark();
        LibSeek(s.seek);
        const unsigned char* view = LibView(s.count);
        seen +=
            view != nullptr ? std::string(reinterpret_cast<const char*>(view), s.count) : "none";
        mark();
        LibSeek(s.seek);
        std::string copy(s.count, '\0');
        copy.resize(LibRead(copy.data(), s.count));
        seen += copy;
        mark();
    }
    LibDetach();
    ResetLibrary();
    return seen;
}

TEST(LibReader, InPlaceAndInBlocksReadAlike) {
    const std::string dir = TempDir("libreader");
    std::string bytes(3 * kLibBlockSize / 2 + 77, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    WriteFileBytes(dir + "/lib", bytes);
    const long block = static_cast<long>(kLibBlockSize), end = static_cast<long>(bytes.size());
    const std::vector<Step> steps = {
        {0, 3},
        {5, 64},
        {block - 2, 5},
        {block - 64, 64},
        {block, 300},
        {end - 10, 10},
        {end - 4, 8},
        {end, 1},
        {end + 5, 2},
        {12, 0},
        {block / 2, 64},
        {end - 64, 64},
        {1, static_cast<std::size_t>(block)},
    };
    const std::string inPlace = ReadAll(dir + "/lib", bytes.size(), true, steps);
    EXPECT_EQ(inPlace, ReadAll(dir + "/lib", bytes.size(), false, steps));
    EXPECT_NE(inPlace.find("eof"), std::string::npos);
}

}  // namespace
