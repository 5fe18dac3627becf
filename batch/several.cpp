// Several libraries in one run, searched in the order given as a linker
// searches its list: each answered in turn, a failure told and the rest still
// answered; and what goes into lines.
#include <algorithm>
#include <string>

#include "batch/forms.h"
#include "pc/text/messages.h"

int ForEachLibrary(const BatchRequest& request) {
    if (request.libraries.size() <= 1) return RunLibrary(request);
    bool failed = false;
    bool found = false;     // --find, --uses: some library had the name
    bool findings = false;  // --check: some library has findings
    for (const char* library : request.libraries) {
        BatchRequest one = request;
        one.library = library;
        const int code = RunLibrary(one);
        failed = failed || code == kBatchFailed;
        found = found || code == kBatchDone;
        findings = findings || code == kBatchNotFound;
    }
    if (failed) return kBatchFailed;
    if (request.form == BatchForm::Check) return findings ? kBatchNotFound : kBatchDone;
    return found ? kBatchDone : kBatchNotFound;
}

void AppendLinePrefix(std::string& line, const BatchRequest& request) {
    if (request.libraries.size() <= 1) return;
    line += request.library;
    line += '\t';
}

void AppendShownName(std::string& line, std::string_view name) {
    constexpr std::size_t kPiece = 256;
    char shown[kPiece * kShownMax];
    for (std::size_t at = 0; at < name.size(); at += kPiece) {
        const std::size_t piece = std::min(kPiece, name.size() - at);
        line.append(shown, ShownInto(shown, name.data() + at, piece));
    }
}
