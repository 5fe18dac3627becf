// A JSON string written from a table of each byte's form, with the run of
// bytes that stand for themselves copied sixteen at a time.
#include "batch/jsonstring.h"

#include <array>
#include <cstring>

#include "pc/codepage.h"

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

// Eight bytes at a time, for the short names that most are: whether every
// byte stands for itself (0x20 to 0x7E, neither '"' nor '\\'), told with
// the bit tricks for a byte below a bound in a word.
constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr bool AnyBelow(uint64_t v, uint8_t bound) {
    return ((v - kOnes * bound) & ~v & kHighBits) != 0;
}
constexpr bool AnyEqual(uint64_t v, uint8_t byte) {
    return AnyBelow(v ^ (kOnes * byte), 1);
}
constexpr bool AllPlain(uint64_t v) {
    return (v & kHighBits) == 0 && !AnyBelow(v, 0x20) && !AnyEqual(v, 0x7F) && !AnyEqual(v, '"') &&
           !AnyEqual(v, '\\');
}
uint64_t Load(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A name of 8 to 16 bytes that all stand for themselves, as two words that
// may overlap; false, with nothing written, for any other.
bool ShortPlain(char*& w, const unsigned char* p, std::size_t size) {
    if (size < 8 || size > 16) return false;
    const uint64_t head = Load(p);
    const uint64_t tail = Load(p + size - 8);
    if (!AllPlain(head) || !AllPlain(tail)) return false;
    std::memcpy(w, &head, sizeof head);
    std::memcpy(w + size - 8, &tail, sizeof tail);
    w += size;
    return true;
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

char* JsonString(char* w, std::string_view bytes, JsonText text) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    *w++ = '"';
    if (ShortPlain(w, p, bytes.size())) p = end;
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
