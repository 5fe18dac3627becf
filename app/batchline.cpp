// The batch forms' options, read before the library path. Every argument
// that begins with "--" before the path must be one of them; a library
// named like an option is reached as ./--list.
#include "app/batchline.h"

#include <cstring>

#include "pc/text/messages.h"

namespace {
enum class Option : uint8_t { List, Find, Json, Extract, Externs, Sizes, Output, Force, None };

struct OptionName {
    const char* text;
    Option option;
};
constexpr OptionName kOptions[] = {
    {"--list", Option::List},       {"--find", Option::Find},       {"--json", Option::Json},
    {"--extract", Option::Extract}, {"--externs", Option::Externs}, {"--sizes", Option::Sizes},
    {"--output", Option::Output},   {"--force", Option::Force},
};

Option OptionOf(const char* argument) {
    for (const OptionName& o : kOptions)
        if (std::strcmp(argument, o.text) == 0) return o.option;
    return Option::None;
}

bool Refuse(const char* text, const char* argument = nullptr) {
    ConText(text);
    if (argument != nullptr) ConPath(argument);
    ConText("\n");
    return false;
}

// Sets the form once; a second form is a fault.
bool SetForm(BatchRequest& request, bool& formSet, BatchForm form) {
    if (formSet) return Refuse("only one of --list, --find, --json and --extract at a time");
    request.form = form;
    formSet = true;
    return true;
}
}  // namespace

bool IsBatchOption(const char* argument) {
    return OptionOf(argument) != Option::None;
}

bool ReadBatchLine(int argc, char** argv, BatchRequest& request) {
    bool formSet = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const Option option = OptionOf(argv[i]);
        const bool takesValue =
            option == Option::Find || option == Option::Extract || option == Option::Output;
        if (takesValue && i + 1 >= argc) return Refuse("a value is missing after ", argv[i]);
        switch (option) {
            case Option::List:
                if (!SetForm(request, formSet, BatchForm::List)) return false;
                break;
            case Option::Json:
                if (!SetForm(request, formSet, BatchForm::Json)) return false;
                break;
            case Option::Find:
            case Option::Extract:
                if (!SetForm(request, formSet,
                             option == Option::Find ? BatchForm::Find : BatchForm::Extract))
                    return false;
                request.name = argv[++i];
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
    if (!formSet) return Refuse("one of --list, --find, --json and --extract is needed");
    if (i >= argc) return Refuse("no library named");
    if (i + 1 < argc) return Refuse("the library path comes last; after it stands ", argv[i + 1]);
    const bool listing = request.form == BatchForm::List;
    const bool extracting = request.form == BatchForm::Extract;
    if ((request.externs || request.sizes) && !listing)
        return Refuse("--externs and --sizes go with --list only");
    if ((request.output != nullptr || request.force) && !extracting)
        return Refuse("--output and --force go with --extract only");
    request.library = argv[i];
    return true;
}
