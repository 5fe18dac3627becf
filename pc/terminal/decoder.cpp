// The input decoder's byte stream: plain bytes, UTF-8, Esc and the control
// sequences it introduces, bracketed paste, the Esc delay; and the polls of
// the mouse.
#include "pc/terminal/decoder.h"

#include <algorithm>
#include <string_view>

#include "pc/keys/keymap.h"
#include "pc/terminal/decoder_parts.h"
#include "pc/text/codepage.h"

namespace {

constexpr size_t kNeed = 0;          // a decode step's answer: more bytes are needed
constexpr size_t kMaxSequence = 96;  // longer control sequences are dropped
constexpr size_t kMaxSs3Params = 8;
constexpr int kMaxNumber = 0x10FFFF;  // numbers in sequences saturate here
constexpr std::string_view kPasteEnd = "\x1b[201~";

// One stream of input bytes: the terminal's, or the characters unwrapped from
// win32-input-mode records.
struct Stream {
    std::string& bytes;
    uint64_t& since;
    bool& skipping;
    bool& escAlone;  // its bytes begin with an Esc that ended its read
    bool inner;
};

// `typed`: the character was typed, not pasted. xterm's default Meta key sets
// the top bit of the character, which in UTF-8 arrives as U+00A0 to U+00FF;
// those that code page 866 lacks are taken as Alt with the character.
size_t DecodeUtf8(TermInput& in, std::string_view buf, bool atEnd, bool typed) {
    const uint8_t lead = static_cast<uint8_t>(buf[0]);
    size_t len;
    char32_t cp;
    uint8_t low = 0x80,
            high = 0xBF;  // the range of the second byte, narrowed against overlong forms
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;  // a stray continuation or an invalid byte
    }
    for (size_t i = 1; i < len; ++i) {
        if (i >= buf.size()) return atEnd ? buf.size() : kNeed;
        const uint8_t b = static_cast<uint8_t>(buf[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return i;  // broken: dropped
        cp = cp << 6 | (b & 0x3F);
    }
    if (typed && cp >= 0xA0 && cp <= 0xFF && UnicodeToCp866(cp) < 0)
        PushKeyCode(in, AsciiKeyCode(cp - 0x80, kModAlt));
    else
        PushKeyCode(in, TypedCharCode(cp));
    return len;
}

// The fields of a CSI sequence, from the byte after its introducer at
// `start`. Answers the bytes it takes, kNeed while incomplete; `seq.final`
// stays 0 where a stray byte broke the sequence, and `malformed` tells a
// marker among the fields.
size_t ParseCsi(std::string_view buf, size_t start, CsiSequence& seq, bool& malformed) {
    const size_t n = buf.size();
    size_t i = start;
    for (auto& field : seq.field) std::fill(std::begin(field), std::end(field), -1);
    if (i < n && buf[i] >= 0x3C && buf[i] <= 0x3F) seq.marker = buf[i++];
    int f = 0, sub = 0;
    malformed = false;
    for (; i < n; ++i) {
        const char b = buf[i];
        if (b >= '0' && b <= '9') {
            if (f < CsiSequence::kFields && sub < CsiSequence::kSubs) {
                int& v = seq.field[f][sub];
                v = std::min((v < 0 ? 0 : v) * 10 + (b - '0'), kMaxNumber);
            }
        } else if (b == ';') {
            ++f, sub = 0;
        } else if (b == ':') {
            ++sub;
        } else if (b >= 0x3C && b <= 0x3F) {
            malformed = true;  // a marker among the fields
        } else {
            break;
        }
    }
    seq.fieldCount = std::min(f + 1, CsiSequence::kFields);
    for (; i < n && buf[i] >= 0x20 && buf[i] <= 0x2F; ++i) {
        // rxvt ends its Shift forms with '$', which is otherwise an intermediate.
        if (buf[i] == '$' && seq.marker == 0 && seq.intermediate == 0) break;
        seq.intermediate = buf[i];
    }
    if (i >= n) return kNeed;
    const uint8_t fin = static_cast<uint8_t>(buf[i]);
    if (fin < 0x24 || fin > 0x7E || (fin < 0x40 && fin != '$')) return i;  // broken by a stray byte
    seq.final = static_cast<char>(fin);
    return i + 1;
}

// CSI, from the byte after its introducer at `start`: parses the fields and
// hands the sequence on. Answers the bytes used, kNeed while incomplete.
size_t DecodeCsi(TermInput& in, const Stream& s, std::string_view buf, size_t start, bool alt,
                 uint64_t nowMs) {
    const size_t n = buf.size();
    const size_t i = start;
    if (i < n && buf[i] == '[') {  // the Linux console's F1 to F5: CSI [ A to CSI [ E
        if (i + 1 >= n) return kNeed;
        const char f = buf[i + 1];
        if (f >= 'A' && f <= 'E')
            PushKey(in, NamedKeyCode(static_cast<NamedKey>(f - 'A'), alt ? kModAlt : 0));
        return i + 2;
    }
    if (i < n && buf[i] == 'M') {  // an X10 mouse report: three bytes follow
        if (i + 4 > n) return kNeed;
        if (alt) PushKey(in, kKeyEsc);  // the Esc it came right behind
        DecodeX10Mouse(in, static_cast<uint8_t>(buf[i + 1]), static_cast<uint8_t>(buf[i + 2]),
                       static_cast<uint8_t>(buf[i + 3]));
        return i + 4;
    }
    CsiSequence seq;
    bool malformed;
    const size_t used = ParseCsi(buf, start, seq, malformed);
    if (used == kNeed) {
        if (n - start <= kMaxSequence) return kNeed;
        s.skipping = true;
        return n;
    }
    if (seq.final != 0 && !malformed) DispatchCsi(in, seq, alt, s.inner, nowMs);
    return used;
}

// SS3, from the byte after "Esc O": an optional modifier number, then the key.
size_t DecodeSs3(TermInput& in, std::string_view buf, size_t start, bool alt) {
    const size_t n = buf.size();
    size_t i = start;
    int number = -1;
    for (;
         i < n && i - start < kMaxSs3Params && ((buf[i] >= '0' && buf[i] <= '9') || buf[i] == ';');
         ++i)
        number = buf[i] == ';' ? -1 : std::min((number < 0 ? 0 : number) * 10 + (buf[i] - '0'), 99);
    if (i >= n) return i - start >= kMaxSs3Params ? i : kNeed;
    const uint8_t fin = static_cast<uint8_t>(buf[i]);
    if (fin < 0x40 || fin > 0x7E) return i;
    uint8_t mods = number >= 1 ? static_cast<uint8_t>((number - 1) & 0x07) : 0;
    if (alt) mods |= kModAlt;
    DispatchSs3(in, static_cast<char>(fin), mods);
    return i + 1;
}

// Whether Esc before a key means Alt with that key. Where a source tells the
// held modifiers (kitty's modifier events, or the caller's), only while Alt is
// held: GNU screen, while mouse reports are on, holds a lone Esc and passes it
// on together with the next key, which is then Esc followed by that key.
bool EscPrefixIsAlt(const TermInput& in) {
    if (in.modifierEvents) return (in.heldModifiers & kBiosAlt) != 0;
    if (in.altWatched) return in.altHeld;
    return true;
}

// `joined`: the bytes after the Esc came in the same read as the Esc.
size_t DecodeEscape(TermInput& in, const Stream& s, std::string_view buf, bool atEnd, bool joined,
                    uint64_t nowMs) {
    const size_t n = buf.size();
    if (n < 2) {
        if (!atEnd) return kNeed;
        PushKey(in, kKeyEsc);
        return 1;
    }
    bool alt = false;
    size_t at = 1;
    // An Esc held for an answer past the Esc delay was typed alone if the
    // bytes after it are no answer.
    const bool prefixIsAlt = EscPrefixIsAlt(in) && !(in.escHeld && !s.inner);
    if (buf[1] == 0x1B) {  // Esc before a sequence: that key with Alt (rxvt)
        if (n < 3 && !atEnd) return kNeed;
        // rxvt writes Esc and the key's sequence at once, while a typed Esc
        // comes alone: an Esc that came with the sequence is Alt with that
        // key, whatever a source says of Alt by now (a quick tap of Alt is
        // let go before the X server is asked).
        if (n < 3 || (buf[2] != '[' && buf[2] != 'O') || !(prefixIsAlt || joined)) {
            PushKey(in, kKeyEsc);
            return 1;
        }
        alt = true, at = 2;
    }
    const uint8_t intro = static_cast<uint8_t>(buf[at]);
    if (intro == '[' || intro == 'O') {
        const size_t used = intro == '[' ? DecodeCsi(in, s, buf, at + 1, alt, nowMs)
                                         : DecodeSs3(in, buf, at + 1, alt);
        if (used != kNeed) return used;
        if (!atEnd) return kNeed;
        // Cut off by the delay: Esc and the introducer alone were typed as
        // Alt+[ or Alt+O; anything longer is a sequence that lost its end.
        if (alt || (n == 2 && !prefixIsAlt)) {
            PushKey(in, kKeyEsc);
            return 1;
        }
        if (n == 2) {
            PushKeyCode(in, AltByteKeyCode(intro));
            return 2;
        }
        return n;
    }
    if (intro < 0x80 && prefixIsAlt) {
        PushKeyCode(in, AltByteKeyCode(intro));
        return 2;
    }
    PushKey(in, kKeyEsc);  // Esc, then a key that is not meant with Alt or has no Alt form
    return 1;
}

// An answer or a report inside a paste, from its Esc: handed on as outside
// one. Answers the bytes used, kNeed while the bytes may still become one,
// and 1 (the Esc alone) where they are none.
size_t DecodePastedReport(TermInput& in, const Stream& s, std::string_view buf, bool atEnd,
                          uint64_t nowMs) {
    constexpr size_t kIntroducer = 2;  // Esc [
    if (buf.size() < kIntroducer) return atEnd ? 1 : kNeed;
    if (buf[1] != '[' || (buf.size() > kIntroducer && (buf[2] == '[' || buf[2] == 'M'))) return 1;
    CsiSequence seq;
    bool malformed;
    const size_t used = ParseCsi(buf, kIntroducer, seq, malformed);
    if (used == kNeed) return !atEnd && buf.size() - kIntroducer <= kMaxSequence ? kNeed : 1;
    if (seq.final == 0 || malformed || !IsReport(seq)) return 1;
    DispatchCsi(in, seq, false, s.inner, nowMs);
    return used;
}

// Inside a bracketed paste every byte is text, until the end marker; the
// terminal's answers and reports (which it sends of itself, not as text)
// are taken as outside a paste and do not keep the paste going.
size_t DecodePasted(TermInput& in, const Stream& s, std::string_view buf, bool atEnd,
                    uint64_t nowMs) {
    const uint8_t c = static_cast<uint8_t>(buf[0]);
    if (c == 0x1B) {
        const size_t k = std::min(buf.size(), kPasteEnd.size());
        if (buf.substr(0, k) == kPasteEnd.substr(0, k)) {
            in.pastedAt = nowMs;
            if (k == kPasteEnd.size()) {
                in.pasting = false;
                return k;
            }
            if (!atEnd) return kNeed;
        }
        const size_t report = DecodePastedReport(in, s, buf, atEnd, nowMs);
        if (report != 1) return report;
        in.pastedAt = nowMs;
        return 1;  // an Esc in pasted text is dropped: as a key it would close what the text is for
    }
    in.pastedAt = nowMs;
    if (c >= 0x80) return DecodeUtf8(in, buf, atEnd, false);
    PushKeyCode(in, ByteKeyCode(c));
    return 1;
}

size_t DecodeOne(TermInput& in, const Stream& s, std::string_view buf, bool atEnd, bool joined,
                 uint64_t nowMs) {
    const uint8_t c = static_cast<uint8_t>(buf[0]);
    if (s.skipping) {  // the rest of an overlong sequence, up to its final byte
        if (c >= 0x20 && c <= 0x3F) return 1;
        s.skipping = false;
        if (c >= 0x40 && c <= 0x7E) return 1;
    }
    if (in.pasting) return DecodePasted(in, s, buf, atEnd, nowMs);
    if (c == 0x1B) return DecodeEscape(in, s, buf, atEnd, joined, nowMs);
    if (c >= 0x80) return DecodeUtf8(in, buf, atEnd, true);
    PushKeyCode(in, ByteKeyCode(c));
    return 1;
}

// Decodes the stream's bytes as far as they are complete (all of them when
// atEnd); what stays is the start of one incomplete sequence, timed from when
// its first byte came.
void Drain(TermInput& in, const Stream& s, bool wasPending, bool atEnd, uint64_t nowMs) {
    size_t pos = 0;
    while (pos < s.bytes.size()) {
        const bool joined = pos > 0 || !wasPending || !s.escAlone;
        const bool wasPasting = in.pasting;
        const size_t used =
            DecodeOne(in, s, std::string_view(s.bytes).substr(pos), atEnd, joined, nowMs);
        if (used == kNeed) break;
        if (in.pasting && !wasPasting) in.pastedAt = nowMs;
        pos += used;
    }
    s.bytes.erase(0, pos);
    if (s.bytes.empty()) {
        s.escAlone = false;
    } else if (pos > 0 || !wasPending) {
        s.since = nowMs;
        s.escAlone = s.bytes == "\x1b";
    }
}

Stream Outer(TermInput& in) {
    return {in.pending, in.pendingSince, in.skipping, in.escAlone, false};
}
Stream Inner(TermInput& in) {
    return {in.unwrapped, in.unwrappedSince, in.unwrappedSkipping, in.unwrappedEscAlone, true};
}

// An answer's Esc may come well before its rest (a serial line or a jittery
// link splits writes so): while an answer is owed, a sequence begun by Esc
// waits for it. Answers come in the terminal's own bytes.
bool AwaitsAnswer(const TermInput& in, const Stream& s, uint64_t nowMs) {
    return !s.inner && s.bytes[0] == 0x1B && nowMs < in.answerDue;
}

// Inside a paste nothing expires: what waits there is the start of the end
// marker, and taking it as text would leave the paste without an end.
// Only a paste that has stopped without its end marker ends by time.
void Expire(TermInput& in, const Stream& s, uint64_t nowMs, uint32_t escDelayMs) {
    if (s.bytes.empty() || in.pasting || nowMs - s.since < escDelayMs) return;
    if (AwaitsAnswer(in, s, nowMs)) {
        in.escHeld = true;
        return;
    }
    Drain(in, s, true, true, nowMs);
    if (!s.inner) in.escHeld = false;
}

}  // namespace

void PushKey(TermInput& in, KeyCode key) {
    if (in.keys.size() < kMaxInputKeys) in.keys.push_back(key);
}

void PushKeyCode(TermInput& in, int code) {
    if (code != kNoKey) PushKey(in, static_cast<KeyCode>(code));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp >= 0x10000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
        return;
    }
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

void FeedUnwrapped(TermInput& in, std::string_view chars, uint64_t nowMs) {
    const Stream s = Inner(in);
    const bool wasPending = !s.bytes.empty();
    s.bytes.append(chars);
    Drain(in, s, wasPending, false, nowMs);
}

void FeedInput(TermInput& in, const char* bytes, size_t count, uint64_t nowMs) {
    if (count == 0) return;
    const Stream s = Outer(in);
    const bool wasPending = !s.bytes.empty();
    const uint64_t since = s.since;
    s.bytes.append(bytes, count);
    Drain(in, s, wasPending, false, nowMs);
    if (s.bytes.empty() || s.since != since) in.escHeld = false;
}

void ExpireInput(TermInput& in, uint64_t nowMs, uint32_t escDelayMs) {
    // A paste whose end marker never came gives the keyboard back.
    if (in.pasting && nowMs - in.pastedAt >= kPasteIdleMs) in.pasting = false;
    Expire(in, Outer(in), nowMs, escDelayMs);
    Expire(in, Inner(in), nowMs, escDelayMs);
}

uint64_t InputDeadline(const TermInput& in, uint32_t escDelayMs) {
    uint64_t deadline = UINT64_MAX;
    if (in.pasting) return in.pastedAt + kPasteIdleMs;
    if (!in.pending.empty()) {
        deadline = in.pendingSince + escDelayMs;
        if (in.pending[0] == 0x1B) deadline = std::max(deadline, in.answerDue);
    }
    if (!in.unwrapped.empty()) deadline = std::min(deadline, in.unwrappedSince + escDelayMs);
    return deadline;
}

void SetHeldKeys(TermInput& in, uint8_t heldKeys) {
    in.heldKeys = heldKeys;
    in.heldModifiers = HeldShiftFlags(heldKeys);
}

void SyncHeldKeys(TermInput& in, uint8_t mods, uint8_t keep) {
    struct Pair {
        uint8_t mod, left, right;
    };
    constexpr Pair kPairs[] = {{kModShift, kHeldLeftShift, kHeldRightShift},
                               {kModCtrl, kHeldLeftCtrl, kHeldRightCtrl},
                               {kModAlt, kHeldLeftAlt, kHeldRightAlt}};
    uint8_t held = in.heldKeys;
    for (const Pair& p : kPairs) {
        if (keep & p.mod) continue;
        if (!(mods & p.mod))
            held &= static_cast<uint8_t>(~(p.left | p.right));
        else if (!(held & (p.left | p.right)))
            held |= p.left;
    }
    SetHeldKeys(in, held);
}
