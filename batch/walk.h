// The library walked one module at a time, for the script forms: each module
// in library order with its place, its whole name, the names it defines and
// the external names it asks for, and at the end where the reading stopped
// and why. Only the module at hand is held (its names in a store reused for
// the next), so a walk takes the same memory for a library of any size.
//
// The modules are the viewer's, with two differences: a module header that
// does not begin on a page while a module is open belongs to that module
// (debug information names its include files so), and the walk stops at the
// first damage instead of reading on.
//
//     FileSource source(stream);
//     ModuleWalker walker(source, length);
//     while (const WalkedModule* module = walker.Next()) use(*module);
//     if (walker.End().stop != WalkStop::Sound) say(walker.End());
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "batch/definitions.h"
#include "scan/omfrecord.h"

// Where the walk's bytes come from, read once from the start.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into dest; fewer only at the end or on an error.
    virtual std::size_t Read(unsigned char* dest, std::size_t count) = 0;
    // Whether a read failed (as opposed to reaching the end).
    virtual bool Failed() const = 0;
};

// A stream from its position on.
class FileSource final : public ByteSource {
public:
    explicit FileSource(FILE* stream) : stream_(stream) {}
    std::size_t Read(unsigned char* dest, std::size_t count) override;
    bool Failed() const override;

private:
    FILE* stream_;
};

// Bytes in memory.
class SpanSource final : public ByteSource {
public:
    SpanSource(const void* bytes, std::size_t size)
        : at_(static_cast<const unsigned char*>(bytes)), left_(size) {}
    std::size_t Read(unsigned char* dest, std::size_t count) override;
    bool Failed() const override { return false; }

private:
    const unsigned char* at_;
    std::size_t left_;
};

// One module. The views are good until the next call of Next.
struct WalkedModule {
    uint64_t offset = 0;    // of its THEADR in the file
    uint64_t size = 0;      // up to the next module, or for the last to the end of its MODEND
    std::string_view name;  // the THEADR's name, whole
    ModuleNames names;      // as the walk's NameChoice asks
};

enum class WalkStop : uint8_t {
    Sound,             // the library end record, or for an object file the file's end
    RecordPastEnd,     // a record (or its header) runs past the end of the file
    NoLibraryEnd,      // a library's file ends without its end record
    ModuleWithoutEnd,  // a module header, the library end or the file's end before the MODEND
    NotARecord,        // where a record should begin stands no record type
    ReadFailed,        // the file could not be read
};

// Where the reading stopped: the offset of the record that stopped it (for
// a module without its end, the module's; for no library end, the file's
// length).
struct WalkEnd {
    WalkStop stop = WalkStop::Sound;
    uint64_t offset = 0;
};

// What a stop is, as a message says it: "a record past the end of the file".
const char* StopText(WalkStop stop);

class ModuleWalker {
public:
    // Walks the `length` bytes of `source`; the names it reads are chosen by
    // `choice` (module names, offsets and sizes always).
    ModuleWalker(ByteSource& source, uint64_t length, NameChoice choice = {});
    ~ModuleWalker();
    ModuleWalker(const ModuleWalker&) = delete;
    ModuleWalker& operator=(const ModuleWalker&) = delete;

    // The next module, good until the next call; nullptr when there is none
    // left, and then End() says how the walk ended.
    const WalkedModule* Next();
    WalkEnd End() const { return end_; }
    // Hands each record of a module to `reader` in place of the walk's own
    // reading of its names into module.names, which then holds only what the
    // reader keeps there (its names are kept when the window moves on, as
    // the walk's own are). The records are those of the module that Next
    // gives out next.
    using RecordReader = void (*)(void* context, const omf::RecordView& record, ModuleNames& names);
    void ReadRecordsWith(RecordReader reader, void* context) {
        reader_ = reader;
        readerContext_ = context;
    }
    // A library's page size (its header's record length + 3); 0 for a file
    // that begins with no library header (a plain object file).
    uint32_t PageSize() const { return pageSize_; }
    // The dictionary offset of the library header; 0 without one.
    uint32_t DictionaryOffset() const { return dictionaryOffset_; }

private:
    class NameStore;

    // Bytes [pos, pos + count) as far as the file has them; `got` tells how
    // many. Mostly they are in the window already.
    const unsigned char* Window(uint64_t pos, std::size_t count, std::size_t& got) {
        if (pos >= windowStart_ && pos + count <= windowStart_ + windowBytes_) {
            got = count;
            return window_.get() + (pos - windowStart_);
        }
        return Refill(pos, count, got);
    }
    // The window moved on to hold them.
    const unsigned char* Refill(uint64_t pos, std::size_t count, std::size_t& got);
    // One step of the walk: a fill crossed or a record handled. True when
    // module_ is ready to be given out.
    bool Step();
    bool HandleRecord(const omf::RecordHeader& header);
    void Stop(WalkStop stop, uint64_t offset);
    // The names of the module at hand that stand in the window, copied into the store.
    void KeepWindowNames();

    ByteSource& source_;
    uint64_t length_;
    NameChoice choice_;
    RecordReader reader_ = nullptr;
    void* readerContext_ = nullptr;
    std::unique_ptr<unsigned char[]> window_;
    uint64_t windowStart_ = 0;  // the file offset of window_[0]
    std::size_t windowBytes_ = 0;
    bool sourceEnded_ = false;
    std::unique_ptr<NameStore> store_;
    WalkedModule module_;

    uint64_t pos_ = 0;            // where the next record or fill begins
    bool fillMayFollow_ = false;  // the record before was a MODEND or the library header
    bool open_ = false;           // a module's THEADR read, its MODEND not yet
    bool closed_ = false;         // a module read to its MODEND, not yet given out
    uint64_t moduleEnd_ = 0;      // past that MODEND
    bool done_ = false;
    WalkEnd end_;
    uint32_t pageSize_ = 0;
    uint32_t dictionaryOffset_ = 0;
};
