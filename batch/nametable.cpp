// The name table: FNV-1a hashes, linear probing, the slots doubled when they
// are three quarters full; names in blocks of 64 KB.
#include "batch/nametable.h"

#include <cstring>

namespace {
constexpr std::size_t kBlockBytes = 64 * 1024;
// Has to go with kBlockBytes: 1 << 16 is 64 KB.
constexpr unsigned kBlockShift = 16;
constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kMarksBytes = 1;
constexpr std::size_t kFirstSlots = 64;

std::size_t HashOf(std::string_view name) {
    uint32_t h = 2166136261u;
    // Through unsigned char, so the hash is the same whether or not char is signed.
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}
}  // namespace

unsigned char* NameTable::At(Place place) const {
    // The upper 16 bits are the block, the lower 16 the byte in it: 0x00020010 is byte 16 of block
    // 2.
    return blocks_[place >> kBlockShift].get() + (place & (kBlockBytes - 1));
}

std::string_view NameTable::Name(Place place) const {
    const unsigned char* p = At(place);
    return {reinterpret_cast<const char*>(p + 1), p[0]};
}

uint32_t NameTable::Value(Place place) const {
    const unsigned char* p = At(place);
    uint32_t value = 0;
    // Copied, as the value follows a name of any length and may be unaligned.
    std::memcpy(&value, p + 1 + p[0], kValueBytes);
    return value;
}

uint8_t NameTable::Marks(Place place) const {
    const unsigned char* p = At(place);
    return p[1 + p[0] + kValueBytes];
}

void NameTable::SetMarks(Place place, uint8_t marks) {
    unsigned char* p = At(place);
    p[1 + p[0] + kValueBytes] = marks;
}

// The slot that holds the name, or the empty slot where it would go.
std::size_t NameTable::Slot(std::string_view name) const {
    // The mask needs a power of two, which 64 doubled stays. The table must not be empty and must
    // have a free slot, or the search for an absent name would not end.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = HashOf(name) & mask;; s = (s + 1) & mask)
        if (slots_[s] == 0 || Name(slots_[s] - 1) == name) return s;
}

void NameTable::Grow() {
    std::vector<Place> old(slots_.empty() ? kFirstSlots : slots_.size() * 2, 0);
    old.swap(slots_);
    // Only the slots are filled anew; the names do not move, so places given out stay good.
    for (const Place held : old)
        if (held != 0) slots_[Slot(Name(held - 1))] = held;
}

NameTable::Place NameTable::Insert(std::string_view name, uint32_t value, bool& added) {
    // Before Slot, whose answer growing would make stale. With 64 slots the 49th name grows the
    // table: 49 * 4 = 196 is over 192.
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    const std::size_t s = Slot(name);
    added = slots_[s] == 0;
    if (!added) return slots_[s] - 1;
    const std::size_t size = 1 + name.size() + kValueBytes + kMarksBytes;
    // A name is not split between blocks.
    if (blocks_.empty() || blockUsed_ + size > kBlockBytes) {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
        blockUsed_ = 0;
    }
    const auto place = static_cast<Place>(((blocks_.size() - 1) << kBlockShift) | blockUsed_);
    unsigned char* p = blocks_.back().get() + blockUsed_;
    p[0] = static_cast<unsigned char>(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    std::memcpy(p + 1 + name.size(), &value, kValueBytes);
    p[1 + name.size() + kValueBytes] = 0;
    blockUsed_ += size;
    // Plus 1, since place 0 is a real one and 0 marks an empty slot.
    slots_[s] = place + 1;
    ++count_;
    return place;
}

NameTable::Place NameTable::Find(std::string_view name) const {
    if (slots_.empty()) return kAbsent;
    const std::size_t s = Slot(name);
    return slots_[s] == 0 ? kAbsent : slots_[s] - 1;
}
