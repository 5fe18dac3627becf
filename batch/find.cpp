// --find NAME: each definition of a symbol, as a linker compares names
// (exactly, case and all), with '?' for any one character. When none is
// found, a line on standard error names a few that hold NAME in any case.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/output.h"
#include "batch/pattern.h"
#include "pc/text/messages.h"

namespace {
// The names a failed search suggests, at most.
constexpr std::size_t kSuggestions = 5;

// A suggestion ignores the case of the Latin letters: the name a user typed
// as `GetOpenFileName` is found as `GETOPENFILENAME`, the spelling the
// linker wants.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchesAt(const std::string& pattern, std::string_view name, std::size_t at) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && Folded(pattern[i]) != Folded(name[at + i])) return false;
    return true;
}

bool Holds(const std::string& pattern, std::string_view name) {
    for (std::size_t at = 0; at + pattern.size() <= name.size(); ++at)
        if (MatchesAt(pattern, name, at)) return true;
    return false;
}

// The first few names of the library, each once, that hold the pattern.
class Suggestions {
public:
    void Offer(const std::string& pattern, std::string_view name) {
        if (names_.size() == kSuggestions || !Holds(pattern, name)) return;
        for (const std::string& n : names_)
            if (n == name) return;
        names_.emplace_back(name);
    }
    // One line on standard error: NAME not defined, and the names found.
    void Say(const BatchRequest& request) const {
        MessagePath(request.name);
        MessageText(" is not defined in ");
        MessagePath(request.library);
        if (names_.empty()) return MessageText("; no name there holds it\n");
        MessageText("; names that hold it:");
        for (std::size_t i = 0; i < names_.size(); ++i) {
            MessageText(i == 0 ? " " : ", ");
            MessageName(names_[i].c_str());
        }
        MessageText("\n");
    }

private:
    std::vector<std::string> names_;
};

constexpr std::size_t kLineRoom = 2 * 255 * kShownMax + 48;

void FoundLine(const BatchRequest& request, const WalkedModule& m, const Definition& d) {
    if (request.libraries.size() > 1) {
        std::string prefix;
        AppendLinePrefix(prefix, request);
        OutString(prefix);
    }
    char* w = OutRoom(kLineRoom);
    w = ShownInto(w, m.name.data(), m.name.size());
    *w++ = '\t';
    w = ShownInto(w, d.name.data(), d.name.size());
    *w++ = '\t';
    w += std::snprintf(w, 32, "%s\t%llu\n", KindName(d.kind),
                       static_cast<unsigned long long>(m.offset));
    OutCommit(w);
}
}  // namespace

int FindName(const BatchRequest& request, ModuleWalker& walker) {
    std::string pattern;
    // A character the code page lacks is in no name.
    const bool typeable = TypedToCp866(request.name, pattern);
    Suggestions suggestions;
    bool found = false;
    while (const WalkedModule* m = walker.Next()) {
        if (!typeable) continue;
        for (const Definition& d : m->names.definitions) {
            if (MatchesPattern(pattern, d.name)) {
                found = true;
                FoundLine(request, *m, d);
            } else if (!found) {
                suggestions.Offer(pattern, d.name);
            }
        }
    }
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    if (found) return kBatchDone;
    suggestions.Say(request);
    return kBatchNotFound;
}
