// The module walk: the records read in turn through a window on the file,
// the zero fill between modules crossed as the scanner crosses it. A
// module's names point into the window where they stand; only when the
// window moves on while a module is read are its names copied out, into a
// store that the next module reuses.
#include "batch/walk.h"

#include <algorithm>
#include <cstring>

#include "batch/recordnames.h"
#include "scan/omf_records.h"

namespace {
// The window holds the largest record (3 + 65535 bytes) several times over.
constexpr std::size_t kWindowSize = 256 * 1024;
// The names are kept in blocks of this size; a name has at most 255 bytes.
constexpr std::size_t kStoreBlock = 64 * 1024;

bool IsModuleEnd(uint8_t type) {
    return type == omf::kModend || type == omf::kModend32;
}
// The records after which the fill up to the next multiple of 16 may follow.
bool FillMayFollow(uint8_t type) {
    return IsModuleEnd(type) || type == omf::kLibHeader;
}
constexpr uint64_t kFillStep = 16;
uint64_t NextFillStep(uint64_t pos) {
    return (pos + kFillStep) & ~(kFillStep - 1);
}
uint64_t FillStepAtOrAfter(uint64_t pos) {
    return (pos + kFillStep - 1) & ~(kFillStep - 1);
}
}  // namespace

std::size_t FileSource::Read(unsigned char* dest, std::size_t count) {
    return std::fread(dest, 1, count, stream_);
}

bool FileSource::Failed() const {
    return std::ferror(stream_) != 0;
}

std::size_t SpanSource::Read(unsigned char* dest, std::size_t count) {
    const std::size_t n = std::min(count, left_);
    std::memcpy(dest, at_, n);
    at_ += n;
    left_ -= n;
    return n;
}

const char* StopText(WalkStop stop) {
    switch (stop) {
        case WalkStop::Sound:
            return "the end";
        case WalkStop::RecordPastEnd:
            return "a record past the end of the file";
        case WalkStop::NoLibraryEnd:
            return "no library end record";
        case WalkStop::ModuleWithoutEnd:
            return "a module without its end";
        case WalkStop::NotARecord:
            return "bytes that are no record";
        case WalkStop::ReadFailed:
            return "the file could not be read";
    }
    return "";
}

// The names of the module at hand, in blocks that stay where they are until
// the next module clears them.
class ModuleWalker::NameStore {
public:
    void Clear() {
        block_ = 0;
        used_ = 0;
    }
    std::string_view Keep(std::string_view name) {
        if (blocks_.empty() || kStoreBlock - used_ < name.size()) {
            if (!blocks_.empty()) ++block_;
            if (block_ == blocks_.size())
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(kStoreBlock));
            used_ = 0;
        }
        char* at = blocks_[block_].get() + used_;
        std::memcpy(at, name.data(), name.size());
        used_ += name.size();
        return {at, name.size()};
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_ = 0;  // the block being filled
    std::size_t used_ = 0;   // its bytes in use
};

ModuleWalker::ModuleWalker(ByteSource& source, uint64_t length, NameChoice choice)
    : source_(source),
      length_(length),
      choice_(choice),
      window_(std::make_unique_for_overwrite<unsigned char[]>(kWindowSize)),
      store_(std::make_unique<NameStore>()) {}

ModuleWalker::~ModuleWalker() = default;

const unsigned char* ModuleWalker::Refill(uint64_t pos, std::size_t count, std::size_t& got) {
    const uint64_t windowEnd = windowStart_ + windowBytes_;
    if (pos + count > windowEnd && !sourceEnded_) {
        // The module at hand keeps its names before the window moves.
        if (open_ || closed_) KeepWindowNames();
        if (pos >= windowEnd) {
            // Bytes passed over unread, a fill's step at most; read and dropped.
            windowStart_ = windowEnd;
            windowBytes_ = 0;
            while (windowStart_ < pos && !sourceEnded_) {
                const std::size_t n = source_.Read(
                    window_.get(),
                    static_cast<std::size_t>(std::min<uint64_t>(pos - windowStart_, kWindowSize)));
                if (n == 0) sourceEnded_ = true;
                windowStart_ += n;
            }
        } else {
            const auto kept = static_cast<std::size_t>(windowEnd - pos);
            std::memmove(window_.get(), window_.get() + (pos - windowStart_), kept);
            windowStart_ = pos;
            windowBytes_ = kept;
        }
        while (windowBytes_ < kWindowSize && !sourceEnded_) {
            const std::size_t n =
                source_.Read(window_.get() + windowBytes_, kWindowSize - windowBytes_);
            if (n == 0) sourceEnded_ = true;
            windowBytes_ += n;
        }
    }
    const uint64_t held = windowStart_ + windowBytes_;
    got = pos >= held ? 0 : static_cast<std::size_t>(std::min<uint64_t>(count, held - pos));
    return window_.get() + (pos >= held ? 0 : pos - windowStart_);
}

void ModuleWalker::Stop(WalkStop stop, uint64_t offset) {
    done_ = true;
    open_ = false;  // a module not ended is dropped
    end_ = {stop, offset};
}

const WalkedModule* ModuleWalker::Next() {
    for (;;) {
        if (done_) {
            if (!closed_) return nullptr;
            closed_ = false;
            module_.size = moduleEnd_ - module_.offset;
            return &module_;
        }
        if (Step()) return &module_;
    }
}

bool ModuleWalker::Step() {
    if (pos_ >= length_) {
        if (open_)
            Stop(WalkStop::ModuleWithoutEnd, module_.offset);
        else
            Stop(pageSize_ != 0 ? WalkStop::NoLibraryEnd : WalkStop::Sound, length_);
        return false;
    }
    std::size_t got = 0;
    const unsigned char* head = Window(pos_, omf::kHeaderSize, got);
    if (got < omf::kHeaderSize) {
        // The file's last one or two bytes: fill when they are zero.
        const bool fill = pos_ + got == length_ &&
                          std::all_of(head, head + got, [](unsigned char b) { return b == 0; });
        if (source_.Failed())
            Stop(WalkStop::ReadFailed, pos_);
        else if (fill)
            pos_ = length_;
        else
            Stop(WalkStop::RecordPastEnd, pos_);
        return false;
    }
    const omf::RecordHeader header = omf::DecodeHeader(head);
    if (fillMayFollow_) {
        // After a module or the header: a record right here, or the fill up
        // to the next multiple of 16.
        fillMayFollow_ = false;
        if (header.type == 0 || header.length == 0) {
            pos_ = FillStepAtOrAfter(pos_);
            return false;
        }
    } else if (header.type == 0 && header.length == 0) {
        pos_ = NextFillStep(pos_);
        return false;
    }
    return HandleRecord(header);
}

void ModuleWalker::KeepWindowNames() {
    const char* windowAt = reinterpret_cast<const char*>(window_.get());
    const auto keep = [&](std::string_view& name) {
        if (name.data() >= windowAt && name.data() < windowAt + kWindowSize)
            name = store_->Keep(name);
    };
    ModuleNames& names = module_.names;
    keep(module_.name);
    for (std::string_view& name : names.lnames) keep(name);
    for (External& e : names.externals) keep(e.name);
    for (Definition& d : names.definitions) keep(d.name);
    for (Import& i : names.imports) {
        keep(i.dll);
        keep(i.entryName);
    }
}

bool ModuleWalker::HandleRecord(const omf::RecordHeader& header) {
    const uint64_t at = pos_;
    if (!omf::IsRecordType(header.type)) {
        Stop(WalkStop::NotARecord, at);
        return false;
    }
    const std::size_t size = omf::kHeaderSize + header.length;
    std::size_t got = 0;
    const unsigned char* bytes = Window(at, size, got);
    if (at + size > length_ || got < size) {
        Stop(source_.Failed() ? WalkStop::ReadFailed : WalkStop::RecordPastEnd, at);
        return false;
    }
    const omf::RecordView record = omf::RecordAt(bytes, got, 0);
    switch (header.type) {
        case omf::kTheadr:
            if (open_) {
                // A header inside a module that does not begin on a page is
                // the module's own; one on a page start begins another.
                if (pageSize_ != 0 && at % pageSize_ != 0) break;
                Stop(WalkStop::ModuleWithoutEnd, module_.offset);
                return false;
            }
            if (closed_) {
                // The module before ends here: given out before this one is read.
                closed_ = false;
                module_.size = at - module_.offset;
                return true;
            }
            module_.names.Clear();
            store_->Clear();
            module_.offset = at;
            module_.name = omf::FieldReader(record).Name();
            open_ = true;
            break;
        case omf::kModend:
        case omf::kModend32:
            if (!open_) break;
            open_ = false;
            closed_ = true;
            moduleEnd_ = at + size;
            break;
        case omf::kLibHeader: {
            if (at == 0) pageSize_ = static_cast<uint32_t>(size);
            // The dictionary offset: the body's first four bytes.
            std::size_t dictionaryBytes = 0;
            const unsigned char* d = Window(at + omf::kHeaderSize, 4, dictionaryBytes);
            if (dictionaryBytes == 4)
                dictionaryOffset_ = d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t{d[3]} << 24);
            break;
        }
        case omf::kLibEnd:
            if (open_)
                Stop(WalkStop::ModuleWithoutEnd, module_.offset);
            else
                Stop(WalkStop::Sound, at);
            return false;
        default:
            if (!open_) break;
            if (reader_ != nullptr)
                reader_(readerContext_, record, module_.names);
            else if (choice_.definitions || choice_.externals)
                ReadRecordNames(record, module_.names, choice_);
            break;
    }
    pos_ = at + size;
    fillMayFollow_ = FillMayFollow(header.type);
    return false;
}
