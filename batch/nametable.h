// A set of names, each with a 32-bit value, kept small for the forms that
// hold every name of a library at once: the names stand one after another in
// one block of bytes, found through an open-addressed table of indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NameTable {
public:
    // The name's index, added with `value` when it is not there yet;
    // `added` tells which.
    uint32_t Insert(std::string_view name, uint32_t value, bool& added);
    // The name's index, or kAbsent.
    uint32_t Find(std::string_view name) const;

    std::string_view Name(uint32_t index) const;
    uint32_t& Value(uint32_t index) { return entries_[index].value; }
    uint32_t Value(uint32_t index) const { return entries_[index].value; }
    std::size_t Size() const { return entries_.size(); }
    // The bytes its blocks hold.
    std::size_t Bytes() const;

    static constexpr uint32_t kAbsent = UINT32_MAX;

private:
    struct Entry {
        uint32_t at;  // the name's length byte in bytes_ (names up to 255 bytes)
        uint32_t value;
    };
    uint32_t Slot(std::string_view name, std::size_t hash) const;
    void Grow();

    std::vector<char> bytes_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // an entry's index + 1, or 0 for none
};
