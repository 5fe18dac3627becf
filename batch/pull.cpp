// --pull NAME...: each library's modules and definitions gathered in turn,
// the names resolved over all of them as a linker resolves them
// (batch/resolve.h), and the taken modules and the names left unresolved
// written in that order.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/jsonstring.h"
#include "batch/nametable.h"
#include "batch/output.h"
#include "batch/recordnames.h"
#include "batch/resolve.h"
#include "batch/walk.h"
#include "pc/files/infile.h"
#include "pc/text/messages.h"
#include "scan/filepos.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"

namespace {
// One module of any of the libraries. Its index in Gathered's modules is its ModuleNumber, so the
// numbers run on from one library to the next.
struct PulledModule {
    uint64_t offset;
    uint32_t size;     // a module's records fit a 32-bit size
    uint32_t nameAt;   // its name in moduleNames, a length byte first
    uint32_t library;  // its index in the request's libraries
};

// Every module of the libraries in their order, and the first module that
// defines each name.
struct Gathered {
    // Set by PullNames before each library's run and copied into each module gathered.
    uint32_t library = 0;  // the library being gathered
    std::vector<PulledModule> modules;
    std::string moduleNames;
    // Each name's value is the number of the first module that defines it; its place in the table
    // serves as the DefinedName handed to the resolver.
    NameTable definers;
};
// GatherDefinitions is given only a walker, so what it gathers goes here. PullNames makes it
// before the first library and drops it after the result is written.
std::unique_ptr<Gathered> gathered;

// The view points into moduleNames, so it is good only while no more modules are gathered.
std::string_view NameOf(const PulledModule& m) {
    return std::string_view(gathered->moduleNames)
        .substr(m.nameAt + 1, static_cast<unsigned char>(gathered->moduleNames[m.nameAt]));
}

// The libraries read again for the modules taken, each opened when first
// needed.
class GatheredLibraries final : public PullSource {
public:
    // One file for each library, null until a module of it is needed. The request is held by
    // reference and has to outlive this object.
    explicit GatheredLibraries(const BatchRequest& request)
        : request_(request), files_(request.libraries.size(), nullptr) {}
    ~GatheredLibraries() override {
        for (FILE* f : files_)
            if (f != nullptr) std::fclose(f);
    }
    // Not copied, since the destructor closes the files and a copy would close them a second time.
    GatheredLibraries(const GatheredLibraries&) = delete;
    GatheredLibraries& operator=(const GatheredLibraries&) = delete;

    bool Defined(std::string_view name, DefinedName& defined) override {
        defined = gathered->definers.Find(name);
        return defined != NameTable::kAbsent;
    }
    ModuleNumber FirstDefinition(DefinedName defined) override {
        return gathered->definers.Value(defined);
    }
    std::string_view NameOf(DefinedName defined) override {
        return gathered->definers.Name(defined);
    }
    uint8_t Marks(DefinedName defined) override { return gathered->definers.Marks(defined); }
    void SetMarks(DefinedName defined, uint8_t marks) override {
        gathered->definers.SetMarks(defined, marks);
    }

    // Fills both lists with views into bytes_, which the next call overwrites: whoever needs a
    // name for longer has to copy it. False when the library cannot be opened or the module not
    // read in full; the lists are then left as they were.
    bool Names(ModuleNumber module, std::vector<std::string_view>& defined,
               std::vector<std::string_view>& externals) override {
        const PulledModule& m = gathered->modules[module];
        // A reference to the slot, so that a file opened here stays open for later modules of the
        // same library. After a failed open the slot is still null and the next call tries again.
        FILE*& file = files_[m.library];
        if (file == nullptr) file = OpenForReading(request_.libraries[m.library]);
        bytes_.resize(static_cast<std::size_t>(m.size));
        if (file == nullptr || !SeekTo(file, m.offset) ||
            std::fread(bytes_.data(), 1, bytes_.size(), file) != bytes_.size())
            return false;
        // The module's records read as the walk reads them, up to its
        // MODEND; the names point into bytes_.
        names_.Clear();
        for (std::size_t pos = 0;;) {
            const omf::RecordView record = omf::RecordAt(
                reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(), pos);
            // A cut header ends the loop before anything is read from the record. One with another
            // fault is still passed to ReadRecordNames and then ends the loop, so End() is used
            // only for a record without a fault.
            if (record.fault == omf::RecordFault::HeaderCut) break;
            ReadRecordNames(record, names_, NameChoice{true, true});
            const uint8_t type = record.header.type;
            if (type == omf::kModend || type == omf::kModend32 ||
                record.fault != omf::RecordFault::None)
                break;
            pos = static_cast<std::size_t>(record.End());
        }
        defined.clear();
        for (const Definition& d : names_.definitions) defined.push_back(d.name);
        // Unlike --list, which leaves out the externals marked comdat, this takes them all.
        externals.clear();
        for (const External& e : names_.externals) externals.push_back(e.name);
        return true;
    }

private:
    const BatchRequest& request_;
    std::vector<FILE*> files_;
    std::string bytes_;
    ModuleNames names_;
};

// A module's name, or '-' for the command line.
void AppendModule(std::string& line, ModuleNumber module) {
    if (module == kCommandLine) {
        line += '-';
        return;
    }
    AppendShownName(line, NameOf(gathered->modules[module]));
}

void AppendLibrary(std::string& line, const BatchRequest& request, ModuleNumber module) {
    // The column is there only with several libraries, so the other columns move by one with the
    // count of libraries asked for.
    if (request.libraries.size() <= 1) return;
    line += module == kCommandLine ? "-" : request.libraries[gathered->modules[module].library];
    line += '\t';
}

// Columns are module, symbol and the module that needed it, parted by tabs, with the library in
// front when there are several. A module "math" taken for _sin from the command line gives "math",
// "_sin", "-"; an unresolved _foo that it needs gives "-", "_foo", "math". In an unresolved line
// the library is that of the module in need.
void WriteText(const BatchRequest& request, const PullResult& result) {
    std::string line;
    for (const PullTaken& t : result.taken) {
        line.clear();
        AppendLibrary(line, request, t.module);
        AppendModule(line, t.module);
        line += '\t';
        AppendShownName(line, gathered->definers.Name(t.symbol));
        line += '\t';
        AppendModule(line, t.neededBy);
        line += '\n';
        OutString(line);
    }
    for (const PullUnresolved& u : result.unresolved) {
        line.clear();
        AppendLibrary(line, request, u.neededBy);
        line += "-\t";
        AppendShownName(line, u.symbol);
        line += '\t';
        AppendModule(line, u.neededBy);
        line += '\n';
        OutString(line);
    }
}
void AppendJsonName(std::string& text, std::string_view name) {
    char room[kJsonNameRoom];
    text.append(room, JsonString(room, name, JsonText::Cp866));
}

// A module's name as JSON, or null for the command line.
void AppendJsonModule(std::string& text, ModuleNumber module) {
    if (module == kCommandLine)
        text += "null";
    else
        AppendJsonName(text, NameOf(gathered->modules[module]));
}

// {"taken": [{"module", "offset", "symbol", "needed_by"}], "unresolved":
// [{"symbol", "needed_by"}]}, one entry a line; with several libraries each
// taken module with its "library" too.
void WriteJson(const BatchRequest& request, const PullResult& result) {
    // The text is written out and cleared after each entry, so it holds one entry at a time; the
    // opening waits in it for the first. With both lists empty the pieces join to {"taken": [],
    // "unresolved": []} on one line.
    std::string text = "{\"taken\": [";
    for (std::size_t i = 0; i < result.taken.size(); ++i) {
        const PullTaken& t = result.taken[i];
        const PulledModule& m = gathered->modules[t.module];
        // The comma goes before each entry but the first, so none is left hanging after the last.
        text += i == 0 ? "\n  {\"module\": " : ",\n  {\"module\": ";
        AppendJsonName(text, NameOf(m));
        text += ", \"offset\": " + std::to_string(m.offset) + ", \"symbol\": ";
        AppendJsonName(text, gathered->definers.Name(t.symbol));
        text += ", \"needed_by\": ";
        AppendJsonModule(text, t.neededBy);
        if (request.libraries.size() > 1) {
            text += ", \"library\": ";
            const std::string_view path = request.libraries[m.library];
            // A path has no fixed greatest length as a name has, so its room is asked for by size.
            // It is written as UTF-8, while names from the library are decoded from code page 866.
            std::string room(JsonStringRoom(path.size()), '\0');
            text.append(room.data(), JsonString(room.data(), path, JsonText::Utf8));
        }
        text += '}';
        OutString(text);
        text.clear();
    }
    text += result.taken.empty() ? "], \"unresolved\": [" : "\n], \"unresolved\": [";
    for (std::size_t i = 0; i < result.unresolved.size(); ++i) {
        const PullUnresolved& u = result.unresolved[i];
        text += i == 0 ? "\n  {\"symbol\": " : ",\n  {\"symbol\": ";
        AppendJsonName(text, u.symbol);
        text += ", \"needed_by\": ";
        AppendJsonModule(text, u.neededBy);
        text += '}';
        OutString(text);
        text.clear();
    }
    text += result.unresolved.empty() ? "]}\n" : "\n]}\n";
    OutString(text);
}
}  // namespace

int GatherDefinitions(ModuleWalker& walker) {
    while (const WalkedModule* module = walker.Next()) {
        // Taken before the module is added, so it is the module's index. If the first library has
        // 3 modules, the second one's first is number 3.
        const auto number = static_cast<ModuleNumber>(gathered->modules.size());
        gathered->modules.push_back({module->offset, static_cast<uint32_t>(module->size),
                                     static_cast<uint32_t>(gathered->moduleNames.size()),
                                     gathered->library});
        gathered->moduleNames += static_cast<char>(module->name.size());
        gathered->moduleNames += module->name;
        bool added = false;
        // Insert keeps the value of a name already there, so the first definer wins, over all
        // libraries in the order given; whether the name was added does not matter here.
        for (const Definition& d : module->names.definitions)
            gathered->definers.Insert(d.name, number, added);
    }
    return kBatchDone;
}

int PullNames(const BatchRequest& request) {
    gathered = std::make_unique<Gathered>();
    bool failed = false;
    for (std::size_t l = 0; l < request.libraries.size(); ++l) {
        BatchRequest one = request;
        one.library = request.libraries[l];
        gathered->library = static_cast<uint32_t>(l);
        // The run stands before the ||, so each library is gathered even after an earlier one
        // failed; the other way round the first failure would skip the rest.
        failed = RunLibrary(one) == kBatchFailed || failed;
    }
    std::vector<std::string> names;
    for (const char* typed : request.pulled) {
        std::string name;
        // Names in the libraries are in code page 866, so a typed one is converted before they are
        // compared. When the conversion returns false the name goes in as typed and is not dropped
        // from the request.
        names.push_back(TypedToCp866(typed, name) ? name : std::string(typed));
    }
    GatheredLibraries libraries(request);
    // The result refers to symbols by their places in definers and to modules by number, so
    // gathered has to stay until it is written.
    const PullResult result = Pull(names, libraries);
    if (request.pullJson)
        WriteJson(request, result);
    else
        WriteText(request, result);
    // Each library's run has put the messages back on standard output.
    MessagesToStream(stderr, kBatchMessagePrefix);
    const int written = FinishOutput();
    // Told only now, after the result: what could be resolved is written out even when a module
    // could not be read again.
    if (!result.read) MessageText("a module taken could not be read again from its library\n");
    MessagesToStream(stdout, "");
    gathered.reset();
    // A failure outranks names left unresolved: kBatchNotFound is returned only when all reading
    // and writing went well.
    if (!result.read || written != kBatchDone || failed) return kBatchFailed;
    return result.unresolved.empty() ? kBatchDone : kBatchNotFound;
}
