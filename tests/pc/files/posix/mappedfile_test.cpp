// A file mapped for reading: its bytes as the file holds them, none for a
// file that is not a regular one or is empty, and zeros, not the end of the
// program, where the file was cut short while it was mapped.
#include "pc/files/mappedfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/run.h"

namespace {

std::string Pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + i % 251);
    return bytes;
}

TEST(MappedFile, HoldsTheFileAsItIsAndNoneWhereThereIsNothingToMap) {
    const std::string dir = TempDir("mapped");
    const std::string bytes = Pattern(70000);
    WriteFileBytes(dir + "/lib", bytes);
    WriteFileBytes(dir + "/empty", "");
    FILE* file = std::fopen((dir + "/lib").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    MappedFile mapped = MapForReading(file);
    ASSERT_NE(mapped.bytes, nullptr);
    ASSERT_EQ(mapped.length, bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.bytes), mapped.length), bytes);
    Unmap(mapped);
    EXPECT_EQ(mapped.bytes, nullptr);
    std::fclose(file);

    FILE* empty = std::fopen((dir + "/empty").c_str(), "rb");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(MapForReading(empty).bytes, nullptr);
    std::fclose(empty);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipeEnd = fdopen(ends[0], "rb");
    ASSERT_NE(pipeEnd, nullptr);
    EXPECT_EQ(MapForReading(pipeEnd).bytes, nullptr);
    std::fclose(pipeEnd);
    close(ends[1]);
}

// Another program cuts the file short while it is mapped: the pages it no
// longer has read as zeros, those before the cut as they were, and SIGBUS
// has its earlier action again once the file is given back.
TEST(MappedFile, PagesCutOffWhileMappedReadAsZeros) {
    const std::string dir = TempDir("mappedcut");
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string bytes = Pattern(5 * page + 100);
    WriteFileBytes(dir + "/lib", bytes);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    FILE* file = std::fopen((dir + "/lib").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    MappedFile mapped = MapForReading(file);
    ASSERT_NE(mapped.bytes, nullptr);
    ASSERT_EQ(truncate((dir + "/lib").c_str(), static_cast<off_t>(2 * page)), 0);
    EXPECT_EQ(mapped.bytes[page + 7], static_cast<unsigned char>(bytes[page + 7]));
    for (const std::size_t at : {3 * page, 2 * page + 1, 5 * page + 99, 4 * page})
        EXPECT_EQ(mapped.bytes[at], 0) << "at " << at;
    Unmap(mapped);
    std::fclose(file);
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
    if ((before.sa_flags & SA_SIGINFO) != 0)
        EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    else
        EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
