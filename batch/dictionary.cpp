// The dictionary's hash and search, as the librarian builds and the linker
// reads it.
#include "batch/dictionary.h"

namespace {
// Hashes a name to a starting block and bucket with a step for each, then probes a view of the
// dictionary's bytes along those steps. Nothing is copied: entries point back into the caller's
// bytes, so these must outlive them. The constructor counts the used buckets once, and those
// running totals let an entry be numbered without rescanning earlier blocks. Find and BlockEntries
// both rely on Entry for the bounds checks before an entry is handed out.
constexpr unsigned kFold = 0x20;
// The first entry of a block stands after the buckets and the free-space byte.
constexpr std::size_t kFirstEntry = kDictionaryFreeSpace + 1;

// The shift works on a promoted int, so the cast is what drops the bits above 16: 0xC001 turned by
// 2 gives 0x30007, cut to 0x0007.
uint16_t RotateLeft(uint16_t v, unsigned n) {
    return static_cast<uint16_t>((v << n) | (v >> (16 - n)));
}
uint16_t RotateRight(uint16_t v, unsigned n) {
    return static_cast<uint16_t>((v >> n) | (v << (16 - n)));
}

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

// Two cursors cross the name in opposite directions, and the break leaves the last character out
// of the forward pair. For "A", the length gives 0x21 and the character 0x61, so the bucket is 97
// % 37 = 23 and the bucket step 33. `blocks` must not be 0, since it divides.
DictionaryHash HashDictionaryName(std::string_view name, uint32_t blocks) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t front = 0;
    std::size_t back = name.size();
    uint16_t block = static_cast<uint16_t>(name.size() | kFold);
    uint16_t bucketStep = block;
    uint16_t blockStep = 0;
    uint16_t bucket = 0;
    while (back > 0) {
        const uint16_t last = bytes[--back] | kFold;
        bucket = RotateRight(bucket, 2) ^ last;
        blockStep = RotateLeft(blockStep, 2) ^ last;
        if (back == 0) break;
        const uint16_t first = bytes[front++] | kFold;
        block = RotateLeft(block, 2) ^ first;
        bucketStep = RotateRight(bucketStep, 2) ^ first;
    }
    DictionaryHash h{block % blocks, blockStep % blocks, bucket % kDictionaryBuckets,
                     bucketStep % kDictionaryBuckets};
    if (h.blockStep == 0) h.blockStep = 1;
    // A step of 0 would probe one bucket over and over. As 37 is prime, any step from 1 to 36
    // reaches each bucket once in 37 tries.
    if (h.bucketStep == 0) h.bucketStep = 1;
    return h;
}

Dictionary::Dictionary(std::string_view bytes, bool caseSensitive)
    : bytes_(bytes),
      blocks_(static_cast<uint32_t>(bytes.size() / kDictionaryBlockSize)),
      caseSensitive_(caseSensitive) {
    blockFirst_.reserve(std::size_t{blocks_} + 1);
    uint32_t number = 0;
    // Running totals: blocks with 3 and 5 used buckets give 0, 3, 8. Buckets with unreadable
    // entries count too, so numbers do not shift around a damaged one.
    for (uint32_t block = 0; block < blocks_; ++block) {
        blockFirst_.push_back(number);
        for (unsigned bucket = 0; bucket < kDictionaryBuckets; ++bucket)
            number += bytes_[std::size_t{block} * kDictionaryBlockSize + bucket] != 0 ? 1 : 0;
    }
    blockFirst_.push_back(number);
}

// Leaves `entry` untouched when it returns false. `block` must be below blocks_; it is not checked
// here.
bool Dictionary::Entry(uint32_t block, unsigned bucket, DictionaryEntry& entry) const {
    const std::size_t base = std::size_t{block} * kDictionaryBlockSize;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data()) + base;
    const std::size_t at = std::size_t{b[bucket]} * 2;
    // Bucket values count words, so 19 (byte 38) is the lowest that clears the head; an empty
    // bucket's 0 fails here too.
    if (at < kFirstEntry) return false;
    const std::size_t length = b[at];
    // The length byte, the name and the two page bytes must all fit: at offset 500 a name of 9
    // ends exactly at 512, one of 10 is refused.
    if (at + 1 + length + 2 > kDictionaryBlockSize) return false;
    entry.number = blockFirst_[block];
    for (unsigned before = 0; before < bucket; ++before) entry.number += b[before] != 0 ? 1 : 0;
    entry.at = static_cast<uint32_t>(base + at);
    entry.name = bytes_.substr(base + at + 1, length);
    entry.page = static_cast<uint16_t>(b[at + 1 + length] | (b[at + 2 + length] << 8));
    return true;
}

// Compared from the last character back: the names of one family (_fn001,
// _fn002) differ at their ends, and the search meets many of them.
bool Dictionary::Same(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i] && (caseSensitive_ || Folded(a[i]) != Folded(b[i]))) return false;
    return true;
}

bool Dictionary::Find(std::string_view name, DictionaryEntry& found) const {
    if (blocks_ == 0 || name.empty()) return false;
    const DictionaryHash h = HashDictionaryName(name, blocks_);
    uint32_t block = h.block;
    for (uint32_t blockTry = 0; blockTry < blocks_; ++blockTry) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data()) +
                        std::size_t{block} * kDictionaryBlockSize;
        unsigned bucket = h.bucket;
        for (unsigned bucketTry = 0; bucketTry < kDictionaryBuckets; ++bucketTry) {
            const std::size_t at = std::size_t{b[bucket]} * 2;
            if (at == 0) {
                // In a full block an empty bucket proves nothing, as the name may have gone on to
                // another block, so probing continues.
                if (b[kDictionaryFreeSpace] != kDictionaryBlockFull) return false;
            } else if (at + 1 + name.size() <= kDictionaryBlockSize && b[at] == name.size() &&
                       Same(
                           std::string_view(reinterpret_cast<const char*>(b) + at + 1, name.size()),
                           name)) {
                // The match has not covered the page number or an offset into the head; if Entry
                // refuses for either, the search goes on.
                if (Entry(block, bucket, found)) return true;
            }
            bucket = (bucket + h.bucketStep) % kDictionaryBuckets;
        }
        block = (block + h.blockStep) % blocks_;
    }
    return false;
}

void Dictionary::BlockEntries(uint32_t block, std::vector<DictionaryEntry>& entries,
                              std::vector<DictionaryFault>& faults) const {
    entries.clear();
    faults.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data()) +
                    std::size_t{block} * kDictionaryBlockSize;
    for (unsigned bucket = 0; bucket < kDictionaryBuckets; ++bucket) {
        if (b[bucket] == 0) continue;
        DictionaryEntry entry{};
        const auto bucketAt = static_cast<uint32_t>(block * kDictionaryBlockSize + bucket);
        // With empty buckets skipped, Entry can fail in only two ways, so testing the offset alone
        // tells which fault it was.
        if (Entry(block, bucket, entry))
            entries.push_back(entry);
        else
            faults.push_back({bucketAt, std::size_t{b[bucket]} * 2 < kFirstEntry
                                            ? DictionaryFault::Kind::IntoHead
                                            : DictionaryFault::Kind::PastBlock});
    }
}
