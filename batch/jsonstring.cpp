// A JSON string written from a table of each byte's form, with the run of
// bytes that stand for themselves copied sixteen at a time.
#include "batch/jsonstring.h"

#include <array>
#include <cstring>

#include "pc/text/codepage.h"  // kCp866ToUnicode, EncodeUtf8, CopyPlainRun

namespace {
// The form of a byte that does not stand for itself.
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

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at p (up to end) when it is one, else 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const std::size_t length = *p >= 0xF0 && *p < 0xF5 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC2 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return length;
}
}  // namespace

char* JsonStringOfAnyBytes(char* w, std::string_view bytes, JsonText text) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    *w++ = '"';
    while (p < end) {
        const std::size_t plain = CopyPlainRun(p, static_cast<std::size_t>(end - p), true, w);
        w += plain;
        p += plain;
        if (p == end) break;
        if (text == JsonText::Utf8 && *p >= 0x80) {
            const std::size_t length = Utf8Length(p, end);
            if (length == 0) {
                std::memcpy(w, kReplacement, sizeof kReplacement - 1);
                w += sizeof kReplacement - 1;
                ++p;
            } else {
                std::memcpy(w, p, length);
                w += length;
                p += length;
            }
            continue;
        }
        const JsonForm& form = kJsonForms[*p++];
        std::memcpy(w, form.bytes, sizeof form.bytes);
        w += form.length;
    }
    *w++ = '"';
    return w;
}
