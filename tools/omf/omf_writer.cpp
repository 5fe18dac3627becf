#include "tools/omf/omf_writer.h"

#include <algorithm>
#include <stdexcept>

namespace omf {

std::string Byte(uint8_t v) {
    return std::string(1, static_cast<char>(v));
}

// Low byte first: 0x1234 becomes 34 12. Dword keeps the same order by writing its low word first.
std::string Word(uint16_t v) {
    return Byte(v & 0xFF) + Byte(v >> 8);
}

std::string Dword(uint32_t v) {
    return Word(v & 0xFFFF) + Word(v >> 16);
}

// Values below 0x80 take one byte unless twoBytes forces the long form. The long form sets the top
// bit of the first byte and, unlike Word, puts the high part first: 0x123 becomes 81 23, and a
// forced 1 becomes 80 01. Only 15 bits fit.
std::string Index(uint16_t v, bool twoBytes) {
    if (v < 0x80 && !twoBytes) return Byte(static_cast<uint8_t>(v));
    return Byte(static_cast<uint8_t>(0x80 | ((v >> 8) & 0x7F))) + Byte(v & 0xFF);
}

// The length has to fit one byte, so longer names are cut to 255 characters without an error.
std::string Name(const std::string& s) {
    const std::string kept = s.substr(0, 255);
    return Byte(static_cast<uint8_t>(kept.size())) + kept;
}

// The length field counts the body and the checksum but not the type or itself, hence the + 1. The
// checksum brings the sum of all bytes to 0 modulo 256: type 0x8A with a single zero byte gives 8A
// 02 00 00, which sums to 8C, so 74 follows.
std::string Record(uint8_t type, const std::string& body) {
    if (body.size() + 1 > 0xFFFF) throw std::length_error("OMF record body too long");
    std::string r = Byte(type) + Word(static_cast<uint16_t>(body.size() + 1)) + body;
    uint8_t sum = 0;
    for (unsigned char c : r) sum = static_cast<uint8_t>(sum + c);
    return r + Byte(static_cast<uint8_t>(-sum));
}

// Writes the caller's length as it stands and adds no checksum, so a record can be made whose
// length does not match its body.
std::string RawRecord(uint8_t type, uint16_t length, const std::string& body) {
    // Appended in steps: g++ 12 at -O2 takes the chain of + for an overlapping
    // copy and warns (-Wrestrict).
    std::string r = Byte(type);
    r += Word(length);
    r += body;
    return r;
}

std::string Theadr(const std::string& name) {
    return Record(kTheadr, Name(name));
}

std::string Coment(uint8_t commentClass, const std::string& text) {
    return Record(kComent, Byte(0x00) + Byte(commentClass) + text);
}

std::string Lnames(const std::vector<std::string>& names) {
    std::string body;
    for (const auto& n : names) body += Name(n);
    return Record(kLnames, body);
}

std::string Segdef(uint16_t length, uint16_t nameIndex, uint16_t classIndex,
                   uint16_t overlayIndex) {
    // ACBP 0x68: paragraph aligned, public combination.
    return Record(kSegdef, Byte(0x68) + Word(length) + Index(nameIndex) + Index(classIndex) +
                               Index(overlayIndex));
}

std::string Ledata(uint16_t segment, uint16_t offset, const std::string& data) {
    return Record(kLedata, Index(segment) + Word(offset) + data);
}

std::string Pubdef(const std::vector<Public>& names, uint16_t group, uint16_t segment,
                   uint16_t frame, bool wide, bool pubdef32) {
    std::string body = Index(group, wide) + Index(segment, wide);
    // The frame number is present only when the segment index is 0; readers rely on that to find
    // the first name.
    if (segment == 0) body += Word(frame);
    for (const auto& p : names) {
        if (!pubdef32 && p.offset > 0xFFFF)
            throw std::range_error("public offset beyond the 16-bit PUBDEF");
        body += Name(p.name) +
                (pubdef32 ? Dword(p.offset) : Word(static_cast<uint16_t>(p.offset))) +
                Index(p.type, wide);
    }
    return Record(pubdef32 ? kPubdef32 : kPubdef, body);
}

std::string Extdef(const std::vector<std::string>& names, uint16_t type, bool wide) {
    std::string body;
    for (const auto& n : names) body += Name(n) + Index(type, wide);
    return Record(kExtdef, body);
}

namespace {
// A communal length: one byte up to 128, else a lead byte and 2, 3 or 4 bytes.
std::string CommunalLength(uint32_t v) {
    // Lengths above 0x80 need a lead byte, since a plain 0x81 would read as one: 0x81 becomes 81
    // 81 00, and 0x12345 becomes 84 45 23 01.
    if (v <= 0x80) return Byte(static_cast<uint8_t>(v));
    if (v <= 0xFFFF) return Byte(0x81) + Word(static_cast<uint16_t>(v));
    if (v <= 0xFFFFFF) return Byte(0x84) + Word(v & 0xFFFF) + Byte(static_cast<uint8_t>(v >> 16));
    return Byte(0x88) + Dword(v);
}
}  // namespace

std::string Comdef(const std::vector<Communal>& names) {
    constexpr uint8_t kFar = 0x61, kNear = 0x62;
    std::string body;
    for (const auto& c : names) {
        // The 0 is the type index. A far communal then stores element count and element size,
        // while a near one stores its size alone and its count is ignored.
        body += Name(c.name) + Index(0);
        body += c.far ? Byte(kFar) + CommunalLength(c.count) + CommunalLength(c.size)
                      : Byte(kNear) + CommunalLength(c.size);
    }
    return Record(kComdef, body);
}

std::string Alias(const std::vector<AliasPair>& pairs) {
    std::string body;
    for (const auto& p : pairs) body += Name(p.alias) + Name(p.substitute);
    return Record(kAlias, body);
}

std::string Llnames(const std::vector<std::string>& names) {
    std::string body;
    for (const auto& n : names) body += Name(n);
    return Record(kLlnames, body);
}

std::string Comdat(uint16_t nameIndex, const std::string& data, uint8_t flags, uint8_t attributes,
                   bool comdat32) {
    std::string body = Byte(flags) + Byte(attributes) + Byte(0x00);  // align as the segment
    body += comdat32 ? Dword(0) : Word(0);
    body += Index(0);                                           // type
    // A base group and segment are written only when the low four bits of the attributes are 0;
    // for other values the name index follows the type directly.
    if ((attributes & 0x0F) == 0) body += Index(0) + Index(1);  // group 0, segment 1
    body += Index(nameIndex) + data;
    return Record(comdat32 ? kComdat32 : kComdat, body);
}

std::string Cextdef(const std::vector<uint16_t>& nameIndexes) {
    std::string body;
    for (const uint16_t i : nameIndexes) body += Index(i) + Index(0);
    return Record(kCextdef, body);
}

namespace {
constexpr uint8_t kExtensionClass = 0xA0;
constexpr uint8_t kImportDefinition = 0x01;
}  // namespace

std::string ImportByName(const std::string& name, const std::string& dll,
                         const std::string& entry) {
    return Coment(kExtensionClass,
                  Byte(kImportDefinition) + Byte(0) + Name(name) + Name(dll) + Name(entry));
}

std::string ImportByOrdinal(const std::string& name, const std::string& dll, uint16_t ordinal) {
    return Coment(kExtensionClass,
                  Byte(kImportDefinition) + Byte(1) + Name(name) + Name(dll) + Word(ordinal));
}

std::string Modend() {
    return Record(kModend, Byte(0x00));
}

std::string Modend32() {
    return Record(kModend32, Byte(0x00));
}

std::string LibHeader(uint16_t pageSize, uint32_t dictOffset, uint16_t dictBlocks, uint8_t flags) {
    std::string body = Dword(dictOffset) + Word(dictBlocks) + Byte(flags);
    // The 4 bytes are type, length and checksum. A page size of 16 gives a 12-byte body and a
    // length field of 13. The page must be at least 11 bytes, or the resize would cut into the 7
    // bytes of fields.
    body.resize(pageSize - 4u, '\0');  // header, body and checksum fill one page
    return Record(kLibHeader, body);
}

void PadTo(std::string& bytes, uint32_t multiple) {
    while (bytes.size() % multiple != 0) bytes += '\0';
}

// Takes the file offset where the record will start and pads it so that the dictionary after it
// begins on a 512-byte boundary. At offset 1000 the end is 1024 and the body 20 zero bytes; at 510
// the minimum record no longer fits before 512, so it runs on to 1024.
std::string LibEnd(uint32_t at) {
    uint32_t end = at + 4;  // at least type, length and checksum
    end = (end + 511) / 512 * 512;
    return Record(kLibEnd, std::string(end - at - 4, '\0'));
}

namespace {
// A prime count, so stepping by any nonzero bucketDelta below it visits every bucket before
// repeating.
constexpr unsigned kBuckets = 37;
constexpr unsigned kBlockSize = 512;

uint16_t Rol(uint16_t v, unsigned n) {
    // The shift works on a wider int, and the cast drops what passed bit 15 after the right shift
    // has brought it back at the bottom: 0x8001 rotated by 2 gives 0x0006.
    return static_cast<uint16_t>((v << n) | (v >> (16 - n)));
}
uint16_t Ror(uint16_t v, unsigned n) {
    return static_cast<uint16_t>((v >> n) | (v << (16 - n)));
}

// The first place to try, block and bucket, and the steps to take from there when that place is
// taken.
struct Hash {
    unsigned block, blockDelta, bucket, bucketDelta;
};

// The librarian's hash over the length-prefixed name, case-folded by OR 0x20:
// from the back for the bucket and the block step, from the front for the
// block and the bucket step, which begin with the length and then take the
// name's characters from its first.
Hash HashName(const std::string& counted, unsigned blocks) {
    unsigned count = static_cast<unsigned char>(counted[0]);
    const unsigned char* front = reinterpret_cast<const unsigned char*>(counted.data()) + 1;
    const unsigned char* back = front - 1 + count;
    uint16_t block = static_cast<uint16_t>(count | 0x20), bucketDelta = block;
    uint16_t blockDelta = 0, bucket = 0;
    while (count > 0) {
        const uint16_t b = *back-- | 0x20;
        bucket = Ror(bucket, 2) ^ b;
        blockDelta = Rol(blockDelta, 2) ^ b;
        if (--count == 0) break;
        const uint16_t f = *front++ | 0x20;
        block = Rol(block, 2) ^ f;
        bucketDelta = Ror(bucketDelta, 2) ^ f;
    }
    Hash h{block % blocks, blockDelta % blocks, bucket % kBuckets, bucketDelta % kBuckets};
    if (h.blockDelta == 0) h.blockDelta = 1;
    if (h.bucketDelta == 0) h.bucketDelta = 1;
    return h;
}

bool IsPrime(unsigned n) {
    if (n < 2) return false;
    for (unsigned d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// Places one entry into a block: a free bucket by the bucket step, and room
// after the block's used bytes (byte 37 holds the free space in words).
bool PlaceInBlock(std::string& dict, unsigned block, const Hash& h, const std::string& entry) {
    char* b = dict.data() + block * kBlockSize;
    const unsigned freeAt = static_cast<unsigned char>(b[kBuckets]) * 2u;
    const unsigned size = (static_cast<unsigned>(entry.size()) + 1u) & ~1u;
    if (freeAt + size > kBlockSize) {
        b[kBuckets] = static_cast<char>(0xFF);  // block marked full
        return false;
    }
    unsigned bucket = h.bucket;
    for (unsigned tries = 0; tries < kBuckets;
         ++tries, bucket = (bucket + h.bucketDelta) % kBuckets) {
        if (b[bucket] != 0) continue;
        b[bucket] = static_cast<char>(freeAt / 2);
        std::copy(entry.begin(), entry.end(), b + freeAt);
        // A block used up to its last word has no free space to point at.
        const unsigned nextFree = (freeAt + size) / 2;
        b[kBuckets] = static_cast<char>(std::min(nextFree, 0xFFu));
        return true;
    }
    b[kBuckets] = static_cast<char>(0xFF);
    return false;
}

// Builds the dictionary from scratch for one block count, since the hash of every name depends on
// that count. On false, dict holds a partial result that must not be used.
bool TryDictionary(const std::vector<DictEntry>& entries, unsigned blocks, std::string& dict) {
    dict.assign(blocks * kBlockSize, '\0');
    // The 37 bucket bytes and the free-space byte take up 38 bytes, so the first entry of a block
    // starts at word 19.
    for (unsigned i = 0; i < blocks; ++i) dict[i * kBlockSize + kBuckets] = 38 / 2;
    for (const auto& e : entries) {
        const std::string counted = Name(e.name);
        const Hash h = HashName(counted, blocks);
        const std::string entry = counted + Word(e.page);
        unsigned block = h.block;
        bool placed = false;
        // Tries each block at most once. The starting bucket and bucket step stay the same in
        // every block, and only the block changes.
        for (unsigned tries = 0; tries < blocks && !placed; ++tries) {
            placed = PlaceInBlock(dict, block, h, entry);
            block = (block + h.blockDelta) % blocks;
        }
        if (!placed) return false;
    }
    return true;
}
}  // namespace

std::string Dictionary(const std::vector<DictEntry>& entries) {
    // Start from the blocks that the bucket count and the entry bytes need,
    // a quarter more, as librarians leave room: in a dictionary filled to
    // its last bucket a name's search crosses many full blocks.
    std::size_t bytes = 0;
    for (const auto& e : entries) bytes += (e.name.size() + 4) & ~std::size_t{1};
    const std::size_t needed =
        std::max(entries.size() / kBuckets + 1, bytes / (kBlockSize - 38) + 1);
    unsigned blocks = static_cast<unsigned>(std::max(std::size_t{2}, needed + needed / 4));
    std::string dict;
    for (;; ++blocks)
        if (IsPrime(blocks) && TryDictionary(entries, blocks, dict)) return dict;
}

// The name list is indexed from 1, so Segdef(2, 2, 3) means 2 bytes long, name "_TEXT", class
// "CODE". Those 2 bytes are the ones the Ledata record fills near the end.
std::string ModuleBytes(const Module& m) {
    std::string out = Theadr(m.name) + Coment(0x00, "quorel omf writer") +
                      Lnames({"", "_TEXT", "CODE"}) + Segdef(2, 2, 3);
    // Keep each record well inside its 16-bit length.
    constexpr std::size_t kBodyLimit = 1024;
    std::vector<std::string> batch;
    std::size_t batchBytes = 0;
    auto flushExterns = [&] {
        if (!batch.empty()) out += Extdef(batch);
        batch.clear();
        batchBytes = 0;
    };
    for (const auto& e : m.externs) {
        // Flushes before the entry that would exceed the limit. The 2 extra bytes are the name's
        // length byte and its one-byte type index.
        if (batchBytes + e.size() + 2 > kBodyLimit) flushExterns();
        batch.push_back(e);
        batchBytes += e.size() + 2;
    }
    // Writes the last partial batch and also resets batchBytes, which the publics below go on to
    // share.
    flushExterns();
    std::vector<Public> pubs;
    auto flushPublics = [&] {
        if (!pubs.empty()) out += Pubdef(pubs, 0, 1, 0, false, m.pubdef32);
        pubs.clear();
        batchBytes = 0;
    };
    // An entry: the name with its length byte, the offset, the type index.
    const std::size_t entryBytes = 1 + (m.pubdef32 ? 4 : 2) + 1;
    for (const auto& p : m.publics) {
        if (batchBytes + p.size() + entryBytes > kBodyLimit) flushPublics();
        // Every public sits at offset 0 of the one segment, so the names differ but the addresses
        // do not.
        pubs.push_back(Public{p, 0, 0});
        batchBytes += p.size() + entryBytes;
    }
    flushPublics();
    out += Ledata(1, 0, std::string("\xCB\x90", 2));  // retf, nop
    out += m.modend32 ? Modend32() : Modend();
    return out;
}

Library BuildLibrary(const std::vector<Module>& modules, uint16_t pageSize) {
    Library lib;
    std::string body;  // everything after the header
    std::vector<DictEntry> entries;
    for (const auto& m : modules) {
        // The header is not in body yet but will fill exactly one page, so file offsets are the
        // body size plus pageSize. With 16-byte pages the first module is at 16, page 1; if it is
        // 100 bytes long, the next starts at 128, page 8.
        const uint32_t at = pageSize + static_cast<uint32_t>(body.size());
        lib.offsets.push_back(at);
        body += ModuleBytes(m);
        // Taken before padding, so it marks the end of the module's own bytes.
        lib.ends.push_back(pageSize + static_cast<uint32_t>(body.size()));
        PadTo(body, pageSize);
        // Only publics go into the dictionary. A name that two modules define gets two entries, as
        // nothing here merges them.
        for (const auto& p : m.publics)
            entries.push_back(DictEntry{p, static_cast<uint16_t>(at / pageSize)});
    }
    lib.libEndOffset = pageSize + static_cast<uint32_t>(body.size());
    body += LibEnd(lib.libEndOffset);
    lib.dictOffset = pageSize + static_cast<uint32_t>(body.size());
    const std::string dict = Dictionary(entries);
    // The header comes last because it needs the dictionary's offset and block count. It must be
    // exactly pageSize bytes long, or every offset recorded above would be off.
    lib.bytes =
        LibHeader(pageSize, lib.dictOffset, static_cast<uint16_t>(dict.size() / kBlockSize)) +
        body + dict;
    return lib;
}

}  // namespace omf
