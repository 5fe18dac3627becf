// --json: the catalogue as one JSON document, its names decoded from code
// page 866 into UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/output.h"
#include "pc/codepage.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"

namespace {
std::string text;  // the document, a module at a time

void Escaped(unsigned char b) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", b);
    text += escape;
}

// One byte of a name in the document that is not plain ASCII: CP866 letters
// as their UTF-8, control bytes escaped (they stand for themselves here, not
// for the screen's glyphs). Written at `out`, which has room for 8 bytes;
// returns the length.
std::size_t JsonByte(unsigned char b, char* out) {
    if (b == '"' || b == '\\') {
        out[0] = '\\';
        out[1] = static_cast<char>(b);
        return 2;
    }
    if (b < 0x20 || b == 0x7F) return static_cast<std::size_t>(std::snprintf(out, 8, "\\u%04X", b));
    return EncodeUtf8(kCp866ToUnicode[b], out);
}

// A name from the library as a JSON string at w, which has room for
// kNameRoom bytes; returns the end of what was written.
constexpr std::size_t kNameRoom = 255 * 6 + 8;  // 6 bytes a byte at most, quotes, a final zero
char* Cp866Into(char* w, std::string_view name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    *w++ = '"';
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t plain = PlainRun(p + i, name.size() - i, true);
        std::memcpy(w, p + i, plain);
        w += plain;
        i += plain;
        if (i < name.size()) w += JsonByte(p[i++], w);
    }
    *w++ = '"';
    return w;
}

// Literal pieces of the document, copied without their final zero.
template <std::size_t N>
char* Put(char* w, const char (&piece)[N]) {
    std::memcpy(w, piece, N - 1);
    return w + N - 1;
}

void Cp866String(std::string_view name) {
    char buf[kNameRoom];
    text.append(buf, static_cast<std::size_t>(Cp866Into(buf, name) - buf));
}

// One entry of a module's publics: {"name": ..., "kind": ...}, with its comma.
void PublicEntry(const Definition& d, bool first) {
    char buf[kNameRoom + 40];
    char* w = first ? Put(buf, "{\"name\": ") : Put(buf, ", {\"name\": ");
    w = Cp866Into(w, d.name);
    w = Put(w, ", \"kind\": \"");
    const char* kind = KindName(d.kind);
    const std::size_t length = std::strlen(kind);
    std::memcpy(w, kind, length);
    w = Put(w + length, "\"}");
    text.append(buf, static_cast<std::size_t>(w - buf));
}

void ExternalEntry(std::string_view name, bool first) {
    char buf[kNameRoom + 4];
    char* w = first ? buf : Put(buf, ", ");
    w = Cp866Into(w, name);
    text.append(buf, static_cast<std::size_t>(w - buf));
}

// The length of the UTF-8 sequence at p (up to end) when it is one, else 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const std::size_t length = *p >= 0xF0 && *p < 0xF5 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC2 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return length;
}

// The path as typed: its UTF-8 kept, a byte that is no UTF-8 as U+FFFD.
void TypedString(const char* typed) {
    const std::string bytes(typed);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    text += '"';
    while (p < end) {
        if (*p == '"' || *p == '\\') {
            text += '\\';
            text += static_cast<char>(*p++);
        } else if (*p < 0x20 || *p == 0x7F) {
            Escaped(*p++);
        } else if (*p < 0x80) {
            text += static_cast<char>(*p++);
        } else if (const std::size_t length = Utf8Length(p, end); length != 0) {
            text.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            text += "\xEF\xBF\xBD";
            ++p;
        }
    }
    text += '"';
}

void Number(const char* key, uint32_t value) {
    text += '"';
    text += key;
    text += "\": ";
    text += std::to_string(value);
}
}  // namespace

int WriteJson(const BatchRequest& request, uint32_t pageSize) {
    text = "{\"path\": ";
    TypedString(request.library);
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
    ModuleNames names;
    for (uint16_t m = 0; m < objCount; ++m) {
        if (!ReadModuleNames(m, names)) {
            PathMessage(request.library, "cannot be read again after its scan");
            return kBatchFailed;
        }
        text += m == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ";
        Cp866String(obj[m]->name);
        text += ", ";
        Number("offset", obj[m]->offset);
        text += ", ";
        Number("size", ModuleEnd(m) - obj[m]->offset);
        text += ", \"publics\": [";
        for (std::size_t i = 0; i < names.definitions.size(); ++i)
            PublicEntry(names.definitions[i], i == 0);
        text += "], \"externals\": [";
        for (std::size_t i = 0; i < names.externals.size(); ++i)
            ExternalEntry(names.externals[i], i == 0);
        text += "]}";
        OutString(text);
        text.clear();
    }
    text += objCount == 0 ? "]}\n" : "\n]}\n";
    OutString(text);
    return FinishOutput();
}
