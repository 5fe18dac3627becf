// The fixture writer: records carry their checksums, a library is laid out on
// its pages with the end record closing a 512-byte block, and PUBDEF and
// MODEND come in their 16-bit and 32-bit forms.
#include "tools/omf/omf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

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

// The 32-bit forms: 0x91 with offsets of 4 bytes, 0x8B; a module asks for
// either through its flags, and the 16-bit PUBDEF refuses a larger offset.
TEST(OmfWriter, ThirtyTwoBitRecordForms) {
    EXPECT_EQ(Pubdef({{"AB", 0x12345678, 2}}, 0, 1, 0, false, true),
              Record(0x91, std::string("\x00\x01\x02"
                                       "AB\x78\x56\x34\x12\x02",
                                       10)));
    EXPECT_EQ(Pubdef({{"AB", 0x1234, 2}}, 0, 0, 0x5678),
              Record(0x90, std::string("\x00\x00\x78\x56\x02"
                                       "AB\x34\x12\x02",
                                       10)));
    EXPECT_THROW(Pubdef({{"AB", 0x10000, 0}}), std::range_error);
    EXPECT_EQ(Modend32(), std::string("\x8B\x02\x00\x00\x73", 5));

    struct Case {
        bool modend32, pubdef32;
        uint8_t publics, end;
    };
    for (const Case& c : {Case{false, false, 0x90, 0x8A}, Case{true, false, 0x90, 0x8B},
                          Case{false, true, 0x91, 0x8A}, Case{true, true, 0x91, 0x8B}}) {
        const std::string b = ModuleBytes({"M", {"_p", "_q"}, {"_x"}, c.modend32, c.pubdef32});
        std::vector<uint8_t> types;
        for (std::size_t at = 0; at + 3 <= b.size();
             at += 3 + (static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8))
            types.push_back(static_cast<uint8_t>(b[at]));
        EXPECT_EQ(std::count(types.begin(), types.end(), c.publics), 1) << int{c.publics};
        EXPECT_EQ(std::count(types.begin(), types.end(), c.publics ^ 1), 0) << int{c.publics};
        EXPECT_EQ(types.back(), c.end);
        EXPECT_EQ(std::count(types.begin(), types.end(), c.end ^ 1), 0) << int{c.end};
    }
}
