// The batch forms' options, read before the library paths. Every argument
// that begins with "--" before the first path must be one of them; a library
// named like an option is reached as ./--list.
#include "app/batchline.h"

#include <cstring>

#include "pc/text/messages.h"

namespace {
enum class Option : uint8_t {
    List,
    Find,
    Json,
    Extract,
    Uses,
    Pull,
    Check,
    Externs,
    Sizes,
    Output,
    Force,
    None
};

struct OptionName {
    const char* text;
    Option option;
};
// A new entry needs its case in ReadBatchLine, and a place in TakesValue when an argument follows
// it.
constexpr OptionName kOptions[] = {
    {"--list", Option::List},       {"--find", Option::Find},       {"--json", Option::Json},
    {"--extract", Option::Extract}, {"--uses", Option::Uses},       {"--pull", Option::Pull},
    {"--check", Option::Check},     {"--externs", Option::Externs}, {"--sizes", Option::Sizes},
    {"--output", Option::Output},   {"--force", Option::Force},
};

// Only options that choose a form stand here; modifiers such as --sizes are left out. The text is
// kept apart from kOptions, so a new form goes in both.
constexpr char kForms[] = "--list, --find, --uses, --pull, --json, --extract and --check";

// Matches the whole text, case included: --list is found, while --List and --list=x give None.
Option OptionOf(const char* argument) {
    for (const OptionName& o : kOptions)
        if (std::strcmp(argument, o.text) == 0) return o.option;
    return Option::None;
}

// Must agree with the cases that read argv[++i]: the check for a missing value rests on it, and
// without that check they would step past the last argument.
bool TakesValue(Option option) {
    return option == Option::Find || option == Option::Extract || option == Option::Uses ||
           option == Option::Pull || option == Option::Output;
}

// Returns false whatever it prints, so a caller can report and fail in one return statement.
bool Refuse(const char* text, const char* argument = nullptr) {
    MessageText(text);
    if (argument != nullptr) MessagePath(argument);
    MessageText("\n");
    return false;
}

// A line that names every form between two texts.
bool RefuseForms(const char* before, const char* after) {
    MessageText(before);
    MessageText(kForms);
    return Refuse(after);
}

// Sets the form once; a second form is a fault. --pull may be given again,
// and --json goes with it.
bool SetForm(BatchRequest& request, bool& formSet, BatchForm form) {
    // --pull a --pull b passes; --list --list and --pull a --find b are refused.
    if (formSet && !(form == BatchForm::Pull && request.form == BatchForm::Pull))
        return RefuseForms("only one of ", " at a time");
    request.form = form;
    formSet = true;
    return true;
}

// The forms that take one library or more; the others take exactly one.
bool TakesLibraries(BatchForm form) {
    return form == BatchForm::Find || form == BatchForm::Uses || form == BatchForm::Pull ||
           form == BatchForm::Check;
}
}  // namespace

bool IsBatchOption(const char* argument) {
    return OptionOf(argument) != Option::None;
}

// Fills the request as it reads, so a false return may leave it partly set. The lists are appended
// to, so it must come in fresh. It keeps pointers into argv, not copies.
bool ReadBatchLine(int argc, char** argv, BatchRequest& request) {
    bool formSet = false;
    bool json = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const Option option = OptionOf(argv[i]);
        // Tested before the switch, so each ++i there stays below argc. The value is taken as it
        // stands: --find --list x.lib looks for the name --list.
        if (TakesValue(option) && i + 1 >= argc)
            return Refuse("a value is missing after ", argv[i]);
        switch (option) {
            case Option::List:
                if (!SetForm(request, formSet, BatchForm::List)) return false;
                break;
            case Option::Json:
                // Only noted here, since a --pull may still follow; its meaning is settled after
                // the loop.
                json = true;
                break;
            case Option::Check:
                if (!SetForm(request, formSet, BatchForm::Check)) return false;
                break;
            case Option::Find:
            case Option::Extract:
            case Option::Uses: {
                const BatchForm form = option == Option::Find   ? BatchForm::Find
                                       : option == Option::Uses ? BatchForm::Uses
                                                                : BatchForm::Extract;
                if (!SetForm(request, formSet, form)) return false;
                request.name = argv[++i];
                break;
            }
            case Option::Pull:
                if (!SetForm(request, formSet, BatchForm::Pull)) return false;
                request.pulled.push_back(argv[++i]);
                break;
            case Option::Output:
                request.output = argv[++i];
                break;
            case Option::Externs:
                request.externs = true;
                break;
            case Option::Sizes:
                request.sizes = true;
                break;
            case Option::Force:
                request.force = true;
                break;
            case Option::None:
                return Refuse("unknown option (a library of that name is ./NAME): ", argv[i]);
        }
    }
    // --json is a form of its own, or --pull's output as JSON.
    request.pullJson = json && formSet && request.form == BatchForm::Pull;
    // --json --pull a x.lib keeps the form Pull, --json alone becomes the form here, and --json
    // --list is refused as a second form.
    if (json && !request.pullJson && !SetForm(request, formSet, BatchForm::Json)) return false;
    if (!formSet) return RefuseForms("one of ", " is needed");
    if (i >= argc) return Refuse("no library named");
    // Here i is the first library's index, so --list a.lib b.lib is refused, naming b.lib.
    if (!TakesLibraries(request.form) && i + 1 < argc)
        return Refuse("the library path comes last; after it stands ", argv[i + 1]);
    for (int l = i; l < argc; ++l) {
        // The first library needs no test, as the loop above stopped at it for not beginning with
        // --.
        if (l > i && OptionOf(argv[l]) != Option::None)
            return Refuse("options come before the libraries; after them stands ", argv[l]);
        request.libraries.push_back(argv[l]);
    }
    const bool listing = request.form == BatchForm::List;
    const bool extracting = request.form == BatchForm::Extract;
    // Judged only now because a modifier may stand before its form: --sizes --list a.lib is
    // accepted.
    if ((request.externs || request.sizes) && !listing)
        return Refuse("--externs and --sizes go with --list only");
    if ((request.output != nullptr || request.force) && !extracting)
        return Refuse("--output and --force go with --extract only");
    request.library = argv[i];
    return true;
}
