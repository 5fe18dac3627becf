// The name table: each name once with its value, through the growth of its
// slots, names that differ in one byte or in length, and empty names.
#include "batch/nametable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameTable, HoldsEachNameOnceThroughItsGrowth) {
    NameTable table;
    bool added = false;
    constexpr uint32_t kCount = 5000;
    for (uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(table.Insert("_name" + std::to_string(i), i, added), i);
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(table.Insert("_name17", 99, added), 17u);
    EXPECT_FALSE(added);
    EXPECT_EQ(table.Value(17), 17u);  // the first value stays
    EXPECT_EQ(table.Size(), kCount);
    for (uint32_t i = 0; i < kCount; i += 97) {
        const uint32_t found = table.Find("_name" + std::to_string(i));
        ASSERT_NE(found, NameTable::kAbsent);
        EXPECT_EQ(table.Name(found), "_name" + std::to_string(i));
    }
    for (const char* absent : {"_name", "_name5000", "_name17 ", "_NAME17", ""})
        EXPECT_EQ(table.Find(absent), NameTable::kAbsent) << absent;
    EXPECT_EQ(table.Insert("", 7, added), kCount);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.Find(""), kCount);
    EXPECT_EQ(table.Insert(std::string(255, 'x'), 0, added), kCount + 1);
    EXPECT_EQ(table.Name(kCount + 1), std::string(255, 'x'));
}

}  // namespace
