// The name table: FNV-1a hashes, linear probing, the slots doubled when they
// are more than half full.
#include "batch/nametable.h"

namespace {
std::size_t HashOf(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}
constexpr std::size_t kFirstSlots = 64;
}  // namespace

std::string_view NameTable::Name(uint32_t index) const {
    const uint32_t at = entries_[index].at;
    return {bytes_.data() + at + 1, static_cast<unsigned char>(bytes_[at])};
}

// The slot that holds the name, or the empty slot where it would go.
uint32_t NameTable::Slot(std::string_view name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask)
        if (slots_[s] == 0 || Name(slots_[s] - 1) == name) return static_cast<uint32_t>(s);
}

void NameTable::Grow() {
    std::vector<uint32_t> old(slots_.empty() ? kFirstSlots : slots_.size() * 2, 0);
    old.swap(slots_);
    for (const uint32_t held : old)
        if (held != 0) slots_[Slot(Name(held - 1), HashOf(Name(held - 1)))] = held;
}

uint32_t NameTable::Insert(std::string_view name, uint32_t value, bool& added) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const uint32_t s = Slot(name, HashOf(name));
    added = slots_[s] == 0;
    if (!added) return slots_[s] - 1;
    const auto index = static_cast<uint32_t>(entries_.size());
    entries_.push_back({static_cast<uint32_t>(bytes_.size()), value});
    bytes_.push_back(static_cast<char>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    slots_[s] = index + 1;
    return index;
}

uint32_t NameTable::Find(std::string_view name) const {
    if (slots_.empty()) return kAbsent;
    const uint32_t s = Slot(name, HashOf(name));
    return slots_[s] == 0 ? kAbsent : slots_[s] - 1;
}

std::size_t NameTable::Bytes() const {
    return bytes_.capacity() + entries_.capacity() * sizeof(Entry) +
           slots_.capacity() * sizeof(uint32_t);
}
