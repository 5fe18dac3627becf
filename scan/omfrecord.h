// One OMF record seen over a span of bytes, and the fields of its body read
// one after another. Nothing here reads past the span: a record or a field
// that the span cuts short is said as a value (RecordFault, FieldReader's
// failed flag), never read over. Every reader of records uses this view; the
// scanner decodes its 3-byte header with DecodeHeader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace omf {

// A record begins with its type byte and a 16-bit length (low byte first)
// that counts the body and the checksum byte after it.
inline constexpr std::size_t kHeaderSize = 3;

struct RecordHeader {
    uint8_t type;
    uint16_t length;
};

constexpr RecordHeader DecodeHeader(const unsigned char* header) {
    return {header[0], static_cast<uint16_t>(header[1] | (header[2] << 8))};
}

enum class RecordFault : uint8_t {
    None,
    HeaderCut,  // fewer than 3 bytes are left where the record begins
    BodyCut,    // the header is whole, but the body or checksum runs past the span
};

// A record at `offset` of a span. With BodyCut, `body` holds what the span
// has of it, the checksum left out when it is not there either.
struct RecordView {
    RecordHeader header{};
    std::size_t offset = 0;
    const unsigned char* body = nullptr;  // the body without its checksum
    std::size_t bodySize = 0;
    RecordFault fault = RecordFault::HeaderCut;

    // Past the record: its checksum's offset + 1, as the length says.
    uint64_t End() const { return uint64_t{offset} + kHeaderSize + header.length; }
};

// The record that begins at `offset` of the `size` bytes at `bytes`.
inline RecordView RecordAt(const unsigned char* bytes, std::size_t size, std::size_t offset) {
    RecordView r;
    r.offset = offset;
    if (offset > size || size - offset < kHeaderSize) return r;
    r.header = DecodeHeader(bytes + offset);
    const std::size_t bodyAt = offset + kHeaderSize;
    const std::size_t left = size - bodyAt;
    // A length of 0 has no checksum either.
    const std::size_t wanted = r.header.length == 0 ? 0 : std::size_t{r.header.length} - 1;
    r.body = bytes + bodyAt;
    if (r.header.length <= left) {
        r.bodySize = wanted;
        r.fault = RecordFault::None;
    } else {
        r.bodySize = wanted < left ? wanted : left;
        r.fault = RecordFault::BodyCut;
    }
    return r;
}

// The fields of a record's body, read in turn. A field that runs past the
// body makes the reader fail, and every field after it reads as 0 or empty;
// whatever was read before stands.
class FieldReader {
public:
    FieldReader(const unsigned char* body, std::size_t size) : at_(body), end_(body + size) {}
    explicit FieldReader(const RecordView& r) : FieldReader(r.body, r.bodySize) {}

    bool Failed() const { return failed_; }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }
    // The stop rule of the catalogue's entry lists: entries while more than
    // one stray byte is left (the checksum is not in the body).
    bool More() const { return !failed_ && Left() > 1; }

    bool Skip(std::size_t count) {
        if (failed_ || Left() < count) return Fail();
        at_ += count;
        return true;
    }
    unsigned Byte() {
        const unsigned char* p = at_;
        return Skip(1) ? *p : 0;
    }
    unsigned Word() {
        const unsigned char* p = at_;
        return Skip(2) ? unsigned{p[0]} | (unsigned{p[1]} << 8) : 0;
    }
    // An index field: one byte, or two when the first has its high bit set
    // (15 bits of value).
    unsigned Index() {
        const unsigned first = Byte();
        return (first & 0x80) == 0 ? first : ((first & 0x7F) << 8) | Byte();
    }
    // A name: its length byte, then that many bytes.
    std::string_view Name() {
        const unsigned length = Byte();
        const unsigned char* p = at_;
        return Skip(length) ? std::string_view(reinterpret_cast<const char*>(p), length)
                            : std::string_view();
    }
    // The rest of the body.
    std::string_view Rest() {
        const std::string_view rest(reinterpret_cast<const char*>(at_), Left());
        at_ = end_;
        return rest;
    }
    // A public or external entry at once, the most common by far: a name,
    // `fixed` bytes and a type index. False when it runs past the body, as
    // reading its fields one by one would be.
    bool NamedEntry(std::size_t fixed, std::string_view& name) {
        const std::size_t left = Left();
        if (failed_ || left == 0) return Fail();
        const std::size_t indexAt = 1 + std::size_t{at_[0]} + fixed;
        if (indexAt >= left) return Fail();
        const std::size_t size = indexAt + ((at_[indexAt] & 0x80) != 0 ? 2 : 1);
        if (size > left) return Fail();
        name = std::string_view(reinterpret_cast<const char*>(at_ + 1), at_[0]);
        at_ += size;
        return true;
    }

    // Marks a field that is none of its forms; returns false.
    bool Fail() {
        failed_ = true;
        at_ = end_;
        return false;
    }

private:
    const unsigned char* at_;
    const unsigned char* end_;
    bool failed_ = false;
};

}  // namespace omf
