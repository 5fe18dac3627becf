// The name table: each name once with its value, through the growth of its
// slots and across its blocks, names that differ in one byte or in length,
// and empty and 255-byte names.
#include "batch/nametable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NameTable, HoldsEachNameOnceThroughItsGrowth) {
    NameTable table;
    bool added = false;
    // Names of 100 bytes and more: several blocks of names.
    const auto name = [](uint32_t i) { return std::string(100, '_') + std::to_string(i); };
    constexpr uint32_t kCount = 5000;
    std::vector<NameTable::Place> places;
    for (uint32_t i = 0; i < kCount; ++i) {
        places.push_back(table.Insert(name(i), i, added));
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(table.Insert(name(17), 99, added), places[17]);
    EXPECT_FALSE(added);
    EXPECT_EQ(table.Value(places[17]), 17u);  // the first value stays
    EXPECT_EQ(table.Size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(table.Find(name(i)), places[i]) << i;
        EXPECT_EQ(table.Name(places[i]), name(i));
        EXPECT_EQ(table.Value(places[i]), i);
    }
    for (const std::string& absent : {std::string(100, '_'), name(kCount), name(17) + " ",
                                      std::string(99, '_') + "17", std::string()})
        EXPECT_EQ(table.Find(absent), NameTable::kAbsent) << absent;
    const NameTable::Place empty = table.Insert("", 7, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.Find(""), empty);
    EXPECT_EQ(table.Value(empty), 7u);
    const NameTable::Place longest = table.Insert(std::string(255, 'x'), 0xFFFFFFFEu, added);
    EXPECT_EQ(table.Name(longest), std::string(255, 'x'));
    EXPECT_EQ(table.Value(longest), 0xFFFFFFFEu);
}

}  // namespace
