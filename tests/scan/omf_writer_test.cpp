// The fixture writer: records carry their checksums, and a library is laid
// out on its pages with the end record closing a 512-byte block.
#include "tools/omf/omf_writer.h"

#include <gtest/gtest.h>

using namespace omf;

TEST(OmfWriter, IndexFields) {
    EXPECT_EQ(Index(0x7F), "\x7F");
    EXPECT_EQ(Index(0x80), std::string("\x80\x80", 2));
    EXPECT_EQ(Index(0x1234), "\x92\x34");
    EXPECT_EQ(Index(5, true), std::string("\x80\x05", 2));
}

TEST(OmfWriter, LibraryLayout) {
    for (const uint16_t page : {16, 32, 512}) {
        const Library lib = BuildLibrary({{"A", {"_a"}, {}}, {"B", {"_b", "_c"}, {"_a"}}}, page);
        const std::string& b = lib.bytes;
        // Every record up to the library end sums to 0 with its checksum.
        for (uint32_t at = 0; at < lib.dictOffset;) {
            const uint8_t type = static_cast<uint8_t>(b[at]);
            if (type == 0) {  // fill
                ++at;
                continue;
            }
            const uint32_t length =
                static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8;
            uint8_t sum = 0;
            for (uint32_t i = at; i < at + 3 + length; ++i) sum = static_cast<uint8_t>(sum + b[i]);
            EXPECT_EQ(sum, 0) << "record at " << at;
            at += 3 + length;
        }
        EXPECT_EQ(static_cast<uint8_t>(b[0]), kLibHeader);
        EXPECT_EQ(static_cast<uint8_t>(b[1]) | static_cast<uint8_t>(b[2]) << 8, page - 3);
        for (const uint32_t offset : lib.offsets) EXPECT_EQ(offset % page, 0u);
        EXPECT_EQ(static_cast<uint8_t>(b[lib.libEndOffset]), kLibEnd);
        EXPECT_EQ(lib.dictOffset % 512, 0u);
        EXPECT_EQ(b.size() - lib.dictOffset, 512u * static_cast<uint8_t>(b[7]));
    }
}
