// The dictionary's hash and search: the places a real librarian gave names,
// every name of libraries built at every page size found on its module's
// page, the search's stop at an empty bucket of a block that is not full,
// names compared as the header's flag says, and buckets that lead nowhere.
#include "batch/dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/omf/omf_writer.h"
#include "tools/omf/recipe.h"

namespace {

// Names of Open Watcom's libraries with the block and bucket their
// librarian put them in, each in its first place (no collision moved it).
TEST(DictionaryHash, PlacesNamesWhereTheLibrarianDid) {
    struct Case {
        std::string name;
        uint32_t blocks;
        DictionaryHash want;
    };
    const std::vector<Case> cases = {
        {"chdir_", 5, {0, 1, 1, 3}},               // doslfn3r.lib
        {"fabs87!", 11, {0, 2, 0, 32}},            // math387r.lib, a module's entry
        {"IF@EXP", 11, {0, 3, 5, 11}},             // maths.lib
        {"___dos87emucall", 1, {0, 1, 33, 7}},     // emu87.lib: one block, step 1
        {"FONTSTYLEENUMPROC!", 2, {0, 1, 1, 19}},  // commdlg.lib
    };
    for (const Case& c : cases) {
        const DictionaryHash h = HashDictionaryName(c.name, c.blocks);
        EXPECT_EQ(h.block, c.want.block) << c.name;
        EXPECT_EQ(h.blockStep, c.want.blockStep) << c.name;
        EXPECT_EQ(h.bucket, c.want.bucket) << c.name;
        EXPECT_EQ(h.bucketStep, c.want.bucketStep) << c.name;
    }
}

std::string DictionaryOf(const omf::Library& lib) {
    return lib.bytes.substr(lib.dictOffset);
}

TEST(Dictionary, FindsEveryNameOnItsModulesPageAtEveryPageSize) {
    // Enough names that blocks fill and names collide in their buckets.
    const std::vector<omf::Module> modules = omf::GeneratedModules(60, 12, 0);
    for (uint16_t page = 16; page <= 4096; page = static_cast<uint16_t>(page * 2)) {
        const omf::Library lib = omf::BuildLibrary(modules, page);
        const std::string bytes = DictionaryOf(lib);
        const Dictionary dictionary(bytes, false);
        ASSERT_GT(dictionary.Blocks(), 1u) << page;
        for (std::size_t m = 0; m < modules.size(); ++m) {
            for (const std::string& name : modules[m].publics) {
                DictionaryEntry entry{};
                ASSERT_TRUE(dictionary.Find(name, entry)) << name << " at page size " << page;
                EXPECT_EQ(entry.name, name);
                EXPECT_EQ(entry.page * uint32_t{page}, lib.offsets[m]) << name;
            }
        }
        DictionaryEntry entry{};
        EXPECT_FALSE(dictionary.Find("_absent", entry)) << page;
    }
}

// A dictionary of `blocks` empty blocks.
std::string EmptyBlocks(uint32_t blocks) {
    std::string bytes(blocks * kDictionaryBlockSize, '\0');
    for (uint32_t b = 0; b < blocks; ++b)
        bytes[b * kDictionaryBlockSize + kDictionaryFreeSpace] = static_cast<char>(38 / 2);
    return bytes;
}

// Puts name's entry (page 7) in `block` at its hashed bucket, at byte 38.
void PutEntry(std::string& bytes, uint32_t block, const std::string& name) {
    const DictionaryHash h = HashDictionaryName(name, static_cast<uint32_t>(bytes.size() / 512));
    const std::size_t base = block * kDictionaryBlockSize;
    bytes[base + h.bucket] = static_cast<char>(38 / 2);
    const std::string entry = omf::Name(name) + omf::Word(7);
    bytes.replace(base + 38, entry.size(), entry);
}

TEST(Dictionary, SearchGoesOnPastAFullBlockOnly) {
    const std::string name = "_moved";
    const DictionaryHash h = HashDictionaryName(name, 3);
    const uint32_t next = (h.block + h.blockStep) % 3;
    struct Case {
        const char* what;
        bool homeFull;
        bool found;
    };
    for (const Case& c :
         {Case{"home block full", true, true}, Case{"home block with room", false, false}}) {
        std::string bytes = EmptyBlocks(3);
        PutEntry(bytes, next, name);
        if (c.homeFull)
            bytes[h.block * kDictionaryBlockSize + kDictionaryFreeSpace] =
                static_cast<char>(kDictionaryBlockFull);
        DictionaryEntry entry{};
        EXPECT_EQ(Dictionary(bytes, true).Find(name, entry), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(entry.page, 7u);
        }
    }
}

TEST(Dictionary, ComparesCaseAsTheHeaderSays) {
    std::string bytes = EmptyBlocks(1);
    PutEntry(bytes, 0, "_Name");
    struct Case {
        bool caseSensitive;
        const char* sought;
        bool found;
    };
    for (const Case& c :
         {Case{true, "_Name", true}, Case{true, "_NAME", false}, Case{false, "_NAME", true},
          Case{false, "_name", true}, Case{false, "_Nam", false}}) {
        DictionaryEntry entry{};
        EXPECT_EQ(Dictionary(bytes, c.caseSensitive).Find(c.sought, entry), c.found)
            << c.sought << (c.caseSensitive ? " case-sensitive" : "");
    }
}

TEST(Dictionary, BucketsThatLeadNowhereAreFaults) {
    std::string bytes = EmptyBlocks(1);
    PutEntry(bytes, 0, "_good");
    bytes[3] = 10;  // byte 20: inside the buckets
    bytes[4] =
        static_cast<char>((512 - 4) / 2);  // byte 508: a name of 'Z' bytes cannot end in the block
    bytes[508] = 'Z';
    std::vector<DictionaryEntry> entries;
    std::vector<DictionaryFault> faults;
    Dictionary(bytes, true).BlockEntries(0, entries, faults);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "_good");
    EXPECT_EQ(entries[0].at, 38u);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].at, 3u);
    EXPECT_EQ(faults[0].kind, DictionaryFault::Kind::IntoHead);
    EXPECT_EQ(faults[1].at, 4u);
    EXPECT_EQ(faults[1].kind, DictionaryFault::Kind::PastBlock);
}

}  // namespace
