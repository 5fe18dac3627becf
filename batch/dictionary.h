// A library's dictionary, the hashed index a linker searches for the module
// that defines a name: blocks of 512 bytes at the header's dictionary
// offset, each with 37 buckets, a free-space byte and entries of a
// length-prefixed name and the 16-bit page number of its module. Pure
// functions over the dictionary's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr std::size_t kDictionaryBlockSize = 512;
inline constexpr unsigned kDictionaryBuckets = 37;
// The byte after the buckets: the free space of the block in words, or
// kDictionaryBlockFull.
inline constexpr std::size_t kDictionaryFreeSpace = kDictionaryBuckets;
inline constexpr uint8_t kDictionaryBlockFull = 0xFF;
// The library header's flag for a dictionary whose names compare case and all.
inline constexpr uint8_t kDictionaryCaseSensitive = 0x01;

// Where a name's search begins and how it steps: from block to block, and
// from bucket to bucket within each block.
struct DictionaryHash {
    uint32_t block;
    uint32_t blockStep;
    unsigned bucket;
    unsigned bucketStep;
};

// The librarian's hash of `name` (1 to 255 characters) in a dictionary of
// `blocks` blocks (one at least), every byte folded by OR 0x20: the block and
// the bucket step begin with the length and take the characters from the
// first on, all but the last; the bucket and the block step take them all
// from the last back. A step of 0 becomes 1.
DictionaryHash HashDictionaryName(std::string_view name, uint32_t blocks);

// One entry. Its number counts the buckets that hold an offset, block by
// block and bucket by bucket, from 0.
struct DictionaryEntry {
    uint32_t number;
    uint32_t at;  // the entry's offset in the dictionary
    std::string_view name;
    uint16_t page;
};

// What is wrong with one bucket: its offset points into the buckets or the
// free-space byte, or its entry runs past the end of the block.
struct DictionaryFault {
    uint32_t at;  // the bucket's offset in the dictionary
    enum class Kind : uint8_t { IntoHead, PastBlock } kind;
};

class Dictionary {
public:
    // `bytes`: the whole dictionary, a multiple of 512 bytes, good as long
    // as the view is.
    Dictionary(std::string_view bytes, bool caseSensitive);

    uint32_t Blocks() const { return blocks_; }
    // The buckets that hold an offset: the entries' numbers run below it.
    uint32_t EntryCount() const { return blockFirst_.empty() ? 0 : blockFirst_.back(); }

    // The entry a linker finds for `name`: the search runs from the hashed
    // block and bucket by their steps, and ends at an empty bucket of a block
    // that is not full, or after every bucket of every block. False when
    // nothing matches.
    bool Find(std::string_view name, DictionaryEntry& found) const;

    // The entries of one block in bucket order, and every bucket of it that
    // holds none that can be read (both cleared first).
    void BlockEntries(uint32_t block, std::vector<DictionaryEntry>& entries,
                      std::vector<DictionaryFault>& faults) const;

private:
    bool Entry(uint32_t block, unsigned bucket, DictionaryEntry& entry) const;
    bool Same(std::string_view a, std::string_view b) const;

    std::string_view bytes_;
    uint32_t blocks_;
    std::vector<uint32_t> blockFirst_;  // each block's first entry number, then the count
    bool caseSensitive_;
};
