// --json: the catalogue as one JSON document, its names decoded from code
// page 866 into UTF-8.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/jsontext.h"
#include "batch/output.h"
#include "pc/codepage.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"

namespace {
std::string text;  // the document's head and its end

// The form in the document of a byte of a name that does not stand for
// itself: '"' and '\\' escaped, control bytes as \u escapes (they stand for
// themselves here, not for the screen's glyphs), CP866 letters and glyphs as
// their UTF-8.
struct JsonForm {
    char bytes[8];
    uint8_t length;
};
constexpr JsonForm FormOf(unsigned char b) {
    JsonForm form{};
    if (b == '"' || b == '\\') {
        form.bytes[0] = '\\';
        form.bytes[1] = static_cast<char>(b);
        form.length = 2;
    } else if (b < 0x20 || b == 0x7F) {
        constexpr char kHex[] = "0123456789ABCDEF";
        const char escape[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        for (std::size_t i = 0; i < sizeof escape; ++i) form.bytes[i] = escape[i];
        form.length = sizeof escape;
    } else {
        form.length = static_cast<uint8_t>(EncodeUtf8(kCp866ToUnicode[b], form.bytes));
    }
    return form;
}
constexpr auto kJsonForms = [] {
    std::array<JsonForm, 256> forms{};
    for (std::size_t b = 0; b < forms.size(); ++b) forms[b] = FormOf(static_cast<unsigned char>(b));
    return forms;
}();

constexpr std::size_t kNameRoom = kJsonNameRoom;
}  // namespace

char* JsonString(char* w, std::string_view name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    *w++ = '"';
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t plain = CopyPlainRun(p + i, name.size() - i, true, w);
        w += plain;
        i += plain;
        if (i == name.size()) break;
        const JsonForm& form = kJsonForms[p[i++]];
        std::memcpy(w, form.bytes, sizeof form.bytes);
        w += form.length;
    }
    *w++ = '"';
    return w;
}

namespace {
// Literal pieces of the document, copied without their final zero.
template <std::size_t N>
char* Put(char* w, const char (&piece)[N]) {
    std::memcpy(w, piece, N - 1);
    return w + N - 1;
}

char* Decimal(char* w, uint32_t value) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0) *w++ = digits[--count];
    return w;
}

// A module's head, up to its list of publics: the name, two numbers of up
// to 10 digits and the pieces between them take fewer than 100 bytes more.
constexpr std::size_t kHeadRoom = kNameRoom + 100;
char* ModuleHead(char* w, uint16_t m) {
    w = m == 0 ? Put(w, "\n  {\"name\": ") : Put(w, ",\n  {\"name\": ");
    w = JsonString(w, obj[m]->name);
    w = Put(w, ", \"offset\": ");
    w = Decimal(w, obj[m]->offset);
    w = Put(w, ", \"size\": ");
    w = Decimal(w, ModuleEnd(m) - obj[m]->offset);
    return Put(w, ", \"publics\": [");
}

// What follows a public's name in its entry, for each kind: its kind and the
// entry's end.
struct KindTail {
    char bytes[24];
    std::size_t length;
};
constexpr std::size_t kKinds = kDefinitionKinds;
KindTail kindTails[kKinds];

void MakeKindTails() {
    for (std::size_t k = 0; k < kKinds; ++k) {
        const std::string tail =
            std::string(", \"kind\": \"") + KindName(static_cast<DefinitionKind>(k)) + "\"}";
        std::memcpy(kindTails[k].bytes, tail.data(), tail.size());
        kindTails[k].length = tail.size();
    }
}
constexpr std::size_t kEntryRoom = kNameRoom + 40;  // the name and the pieces around it

char* PublicEntry(char* w, const Definition& d, bool first) {
    w = first ? Put(w, "{\"name\": ") : Put(w, ", {\"name\": ");
    w = JsonString(w, d.name);
    const KindTail& tail = kindTails[static_cast<std::size_t>(d.kind)];
    std::memcpy(w, tail.bytes, sizeof tail.bytes);
    return w + tail.length;
}

char* ExternalEntry(char* w, std::string_view name, bool first) {
    return JsonString(first ? w : Put(w, ", "), name);
}

// Module m's entry, written straight into the output.
void ModuleEntry(uint16_t m, const ModuleNames& names) {
    OutCommit(ModuleHead(OutRoom(kHeadRoom), m));
    for (std::size_t i = 0; i < names.definitions.size(); ++i)
        OutCommit(PublicEntry(OutRoom(kEntryRoom), names.definitions[i], i == 0));
    OutCommit(Put(OutRoom(kEntryRoom), "], \"externals\": ["));
    bool first = true;
    for (const External& e : names.externals) {
        if (e.comdat) continue;  // the document's externals are the EXTDEF names
        OutCommit(ExternalEntry(OutRoom(kEntryRoom), e.name, first));
        first = false;
    }
    OutCommit(Put(OutRoom(kEntryRoom), "]}"));
}

void Escaped(std::string& out, unsigned char b) {
    const JsonForm& form = kJsonForms[b];
    out.append(form.bytes, form.length);
}

// The length of the UTF-8 sequence at p (up to end) when it is one, else 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const std::size_t length = *p >= 0xF0 && *p < 0xF5 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC2 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

void TypedString(std::string& out, const char* typed) {
    const std::string bytes(typed);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    out += '"';
    while (p < end) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p++);
        } else if (*p < 0x20 || *p == 0x7F) {
            Escaped(out, *p++);
        } else if (*p < 0x80) {
            out += static_cast<char>(*p++);
        } else if (const std::size_t length = Utf8Length(p, end); length != 0) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++p;
        }
    }
    out += '"';
}

namespace {
void Number(const char* key, uint32_t value) {
    text += '"';
    text += key;
    text += "\": ";
    text += std::to_string(value);
}
}  // namespace

int WriteJson(const BatchRequest& request, uint32_t pageSize) {
    text = "{\"path\": ";
    TypedString(text, request.library);
    text += ", ";
    Number("length", libLength);
    // A plain object file has no library header: no page size, no dictionary.
    if (pageSize != 0) {
        text += ", ";
        Number("page_size", pageSize);
        text += ", ";
        Number("dictionary_offset", dictOffset);
    } else {
        text += ", \"page_size\": null, \"dictionary_offset\": null";
    }
    text += ", \"modules\": [";
    MakeKindTails();
    OutString(text);
    text.clear();
    ModuleNames names;
    for (uint16_t m = 0; m < objCount; ++m) {
        if (!ReadModuleNames(m, names, true)) {
            PathMessage(request.library, "cannot be read again after its scan");
            return kBatchFailed;
        }
        ModuleEntry(m, names);
    }
    text += objCount == 0 ? "]}\n" : "\n]}\n";
    OutString(text);
    return FinishOutput();
}
