// --json: the catalogue as one JSON document, its names decoded from code
// page 866 into UTF-8, written one module at a time. A module's publics and
// externals are written as its records give them, into lists of their own,
// for its head comes first and holds its size, which only its end tells.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/jsonstring.h"
#include "batch/output.h"
#include "batch/recordnames.h"

namespace {
// Literal pieces of the document, copied without their final zero.
template <std::size_t N>
char* Put(char* w, const char (&piece)[N]) {
    std::memcpy(w, piece, N - 1);
    return w + N - 1;
}

template <std::size_t N>
void OutPiece(const char (&piece)[N]) {
    OutBytes(piece, N - 1);
}

constexpr std::size_t kDecimalRoom = 20;  // the digits of a 64-bit number
char* Decimal(char* w, uint64_t value) {
    char digits[kDecimalRoom];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0) *w++ = digits[--count];
    return w;
}

// A module's head, up to its list of publics: the name, two numbers and the
// pieces between them.
constexpr std::size_t kHeadRoom = kJsonNameRoom + 2 * kDecimalRoom + 64;
char* ModuleHead(char* w, const WalkedModule& m, bool first) {
    w = first ? Put(w, "\n  {\"name\": ") : Put(w, ",\n  {\"name\": ");
    w = JsonString(w, m.name, JsonText::Cp866);
    w = Put(w, ", \"offset\": ");
    w = Decimal(w, m.offset);
    w = Put(w, ", \"size\": ");
    w = Decimal(w, m.size);
    return Put(w, ", \"publics\": [");
}

// What follows a public's name in its entry, for each kind: its kind and,
// but for an import, the entry's end.
struct KindTail {
    char bytes[24];
    std::size_t length;
};
KindTail kindTails[kDefinitionKinds];

void MakeKindTails() {
    for (std::size_t k = 0; k < kDefinitionKinds; ++k) {
        const auto kind = static_cast<DefinitionKind>(k);
        const std::string tail = std::string(", \"kind\": \"") + KindName(kind) + "\"" +
                                 (kind == DefinitionKind::Import ? "" : "}");
        std::memcpy(kindTails[k].bytes, tail.data(), tail.size());
        kindTails[k].length = tail.size();
    }
}
constexpr std::size_t kEntryRoom = kJsonNameRoom + 40;  // a name and the pieces around it
// An import's entry: its name, its DLL's and its entry's, and the pieces.
constexpr std::size_t kImportRoom = 3 * kJsonNameRoom + 80;

// Every entry of a list is written with the ", " that parts it from the
// entry before; the list leaves out the first one's.
constexpr std::size_t kPartingBytes = 2;

char* PublicEntry(char* w, std::string_view name, DefinitionKind kind) {
    w = JsonString(Put(w, ", {\"name\": "), name, JsonText::Cp866);
    const KindTail& tail = kindTails[static_cast<std::size_t>(kind)];
    std::memcpy(w, tail.bytes, sizeof tail.bytes);
    return w + tail.length;
}

// The rest of an import's entry: its DLL and its entry, a name or an ordinal.
char* ImportTail(char* w, const Import& import) {
    w = JsonString(Put(w, ", \"dll\": "), import.dll, JsonText::Cp866);
    w = Put(w, ", \"entry\": ");
    w = import.byOrdinal ? Decimal(w, import.ordinal)
                         : JsonString(w, import.entryName, JsonText::Cp866);
    return Put(w, "}");
}

// The entries of one list of a module, as its records give them; kept
// for the next module.
class EntryList {
public:
    // Room for `count` bytes after the entries written; Commit(end) keeps
    // what was written into it.
    char* Room(std::size_t count) {
        if (capacity_ - used_ < count) Grow(count);
        return bytes_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
    void WriteOut() const {
        if (used_ != 0) OutBytes(bytes_.get() + kPartingBytes, used_ - kPartingBytes);
    }
    void Clear() { used_ = 0; }

private:
    void Grow(std::size_t count) {
        const std::size_t capacity = std::max(2 * capacity_, used_ + count);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (used_ != 0) std::memcpy(bytes.get(), bytes_.get(), used_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// The module at hand: its two lists written as the record reader
// (batch/recordnames.h) tells its names. Its LNAMES stay in the walk's
// names, which keeps them while the walk reads on.
struct JsonModule {
    EntryList publics;
    EntryList externals;  // the document's externals are the EXTDEF names
    ModuleNames* names = nullptr;

    void Define(std::string_view name, DefinitionKind kind) {
        publics.Commit(PublicEntry(publics.Room(kEntryRoom), name, kind));
    }
    void DefineImport(std::string_view name, const Import& import) {
        char* w = PublicEntry(publics.Room(kImportRoom), name, DefinitionKind::Import);
        publics.Commit(ImportTail(w, import));
    }
    void Need(std::string_view name, bool comdat) {
        if (comdat) return;
        char* w = Put(externals.Room(kEntryRoom), ", ");
        externals.Commit(JsonString(w, name, JsonText::Cp866));
    }
    void AddLname(std::string_view name) { names->AddLname(name); }
    bool LnameAt(unsigned index, std::string_view& name) const {
        return names->LnameAt(index, name);
    }
};

void ReadRecord(void* context, const omf::RecordView& record, ModuleNames& names) {
    auto& module = *static_cast<JsonModule*>(context);
    module.names = &names;
    ReadRecordNames(record, module, NameChoice{});
}

void ModuleEntry(const WalkedModule& m, JsonModule& module, bool first) {
    OutCommit(ModuleHead(OutRoom(kHeadRoom), m, first));
    module.publics.WriteOut();
    OutPiece("], \"externals\": [");
    module.externals.WriteOut();
    OutPiece("]}");
    module.publics.Clear();
    module.externals.Clear();
}

// The document's head: the path as typed and the library's numbers. A plain
// object file has no library header: no page size, no dictionary.
void DocumentHead(const char* path, uint64_t length, const ModuleWalker& walker) {
    std::string head(JsonStringRoom(std::strlen(path)) + 160, '\0');
    char* w = Put(head.data(), "{\"path\": ");
    w = JsonString(w, path, JsonText::Utf8);
    w = Decimal(Put(w, ", \"length\": "), length);
    if (walker.PageSize() != 0) {
        w = Decimal(Put(w, ", \"page_size\": "), walker.PageSize());
        w = Decimal(Put(w, ", \"dictionary_offset\": "), walker.DictionaryOffset());
    } else {
        w = Put(w, ", \"page_size\": null, \"dictionary_offset\": null");
    }
    w = Put(w, ", \"modules\": [");
    OutBytes(head.data(), static_cast<std::size_t>(w - head.data()));
}
}  // namespace

int WriteJson(const BatchRequest& request, ModuleWalker& walker, uint64_t length) {
    MakeKindTails();
    JsonModule module;
    walker.ReadRecordsWith(ReadRecord, &module);
    // The first module read, the library header is too.
    const WalkedModule* m = walker.Next();
    DocumentHead(request.library, length, walker);
    const bool none = m == nullptr;
    for (bool first = true; m != nullptr; m = walker.Next(), first = false)
        ModuleEntry(*m, module, first);
    const std::string_view end = none ? "]}\n" : "\n]}\n";
    OutBytes(end.data(), end.size());
    return FinishOutput();
}
