// --json: the catalogue as one JSON document, its names decoded from code
// page 866 into UTF-8, written one module at a time.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/jsonstring.h"
#include "batch/output.h"

namespace {
// Literal pieces of the document, copied without their final zero.
template <std::size_t N>
char* Put(char* w, const char (&piece)[N]) {
    std::memcpy(w, piece, N - 1);
    return w + N - 1;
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

char* PublicEntry(char* w, const Definition& d, bool first) {
    w = first ? Put(w, "{\"name\": ") : Put(w, ", {\"name\": ");
    w = JsonString(w, d.name, JsonText::Cp866);
    const KindTail& tail = kindTails[static_cast<std::size_t>(d.kind)];
    std::memcpy(w, tail.bytes, sizeof tail.bytes);
    return w + tail.length;
}

// The rest of an import's entry: its DLL and its entry, a name or an ordinal.
void ImportTail(const Import& import) {
    OutCommit(JsonString(Put(OutRoom(kEntryRoom), ", \"dll\": "), import.dll, JsonText::Cp866));
    char* w = Put(OutRoom(kEntryRoom), ", \"entry\": ");
    w = import.byOrdinal ? Decimal(w, import.ordinal)
                         : JsonString(w, import.entryName, JsonText::Cp866);
    OutCommit(Put(w, "}"));
}

char* ExternalEntry(char* w, std::string_view name, bool first) {
    return JsonString(first ? w : Put(w, ", "), name, JsonText::Cp866);
}

void ModuleEntry(const WalkedModule& m, bool first) {
    OutCommit(ModuleHead(OutRoom(kHeadRoom), m, first));
    const ModuleNames& names = m.names;
    for (std::size_t i = 0; i < names.definitions.size(); ++i) {
        const Definition& d = names.definitions[i];
        OutCommit(PublicEntry(OutRoom(kEntryRoom), d, i == 0));
        if (d.kind == DefinitionKind::Import) ImportTail(names.imports[d.import]);
    }
    OutCommit(Put(OutRoom(kEntryRoom), "], \"externals\": ["));
    bool firstExternal = true;
    for (const External& e : names.externals) {
        if (e.comdat) continue;  // the document's externals are the EXTDEF names
        OutCommit(ExternalEntry(OutRoom(kEntryRoom), e.name, firstExternal));
        firstExternal = false;
    }
    OutCommit(Put(OutRoom(kEntryRoom), "]}"));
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
    // The first module read, the library header is too.
    const WalkedModule* m = walker.Next();
    DocumentHead(request.library, length, walker);
    const bool none = m == nullptr;
    for (bool first = true; m != nullptr; m = walker.Next(), first = false) ModuleEntry(*m, first);
    const std::string_view end = none ? "]}\n" : "\n]}\n";
    OutBytes(end.data(), end.size());
    return FinishOutput();
}
