// A set of names, each with a 32-bit value and a byte of marks, kept small for the forms that
// hold every name of a library at once: each name stands with its value in
// blocks of bytes that never move, found through an open-addressed table of
// the names' places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class NameTable {
public:
    // A name's place in the table, good for the table's life.
    using Place = uint32_t;
    static constexpr Place kAbsent = UINT32_MAX;

    // The name's place (names up to 255 bytes), added with `value` when it
    // is not there yet; `added` tells which.
    Place Insert(std::string_view name, uint32_t value, bool& added);
    // The name's place, or kAbsent.
    Place Find(std::string_view name) const;

    std::string_view Name(Place place) const;
    uint32_t Value(Place place) const;
    // Marks are 0 when a name is added.
    uint8_t Marks(Place place) const;
    void SetMarks(Place place, uint8_t marks);
    std::size_t Size() const { return count_; }

private:
    unsigned char* At(Place place) const;
    std::size_t Slot(std::string_view name) const;
    void Grow();

    // Each name as its length byte, its bytes, its value (4 bytes) and its
    // marks.
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::vector<Place> slots_;  // a name's place + 1, or 0 for none
    std::size_t count_ = 0;
};
