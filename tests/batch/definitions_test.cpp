// The records a module's definitions are read from, one at a time: every kind --find and
// --json name, built with the OMF writer, and the records that must not count.
#include "batch/definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/recordnames.h"
#include "batch/walk.h"
#include "tools/omf/omf_writer.h"

namespace {

using omf::Public;

// A definition boiled down to two texts that it owns, so an expected list can be written as plain
// literals and compared after the bytes that were read are gone.
struct Found {
    std::string name;
    std::string kind;
    // Lets EXPECT_EQ compare whole vectors, so a missing, extra or misplaced definition fails the
    // case.
    bool operator==(const Found&) const = default;
};

// The names of the records in the first `size` bytes, read one record after
// another up to the first that the end cuts.
ModuleNames ReadRecords(const std::string& bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    ModuleNames names;
    // A cut header ends the loop before any name is read, while a cut body ends it only after
    // ReadRecordNames has had the record. That order lets the whole entries in front of the cut
    // count. Otherwise End() gives the place of the next record.
    for (std::size_t pos = 0;;) {
        const omf::RecordView r = omf::RecordAt(data, size, pos);
        if (r.fault == omf::RecordFault::HeaderCut) break;
        ReadRecordNames(r, names, {});
        if (r.fault == omf::RecordFault::BodyCut) break;
        pos = static_cast<std::size_t>(r.End());
    }
    return names;
}

// Puts the records between a THEADR and a MODEND, so a case states only what differs.
std::vector<Found> DefinitionsOf(const std::string& records) {
    const std::string bytes = omf::Theadr("M") + records + omf::Modend();
    std::vector<Found> found;
    // The loop runs over a member of the returned temporary, which keeps the whole ModuleNames
    // alive until the loop ends.
    for (const Definition& d : ReadRecords(bytes, bytes.size()).definitions)
        found.push_back({std::string(d.name), KindName(d.kind)});
    return found;
}

// GoogleTest finds this by the namespace of Found, so a failed comparison prints _a/public instead
// of raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
    *os << f.name << "/" << f.kind;
}

struct Case {
    const char* label;
    std::string records;
    std::vector<Found> want;
};

TEST(ReadRecordNames, EveryKindOfDefinitionInFileOrder) {
    const std::string long70(70, 'L');
    // LNAMES and LLNAMES entries are numbered from 1 in the order read. In the shared-index case
    // "" is 1, _TEXT 2, ?inl@@YAXXZ 3 and _vtbl 4, so the COMDATs ask for 3 and 4. In the last
    // case the record claims 40 bytes and its own text gives 14: _ok has its name, offset and type
    // index, while the next entry promises nine characters and shows four.
    const std::vector<Case> cases = {
        {"public names, 16- and 32-bit, the frame read over, two-byte indexes",
         omf::Pubdef({{"_a"}, {"_b"}}) + omf::Pubdef({{"_c"}}, 0, 0, 0x1234) +
             omf::Pubdef({{"_d", 0, 0x90}}, 0x85, 0x81, 0, true) +
             omf::Pubdef({{"_e", 0x7FFF}}, 0, 1, 0, false, true),
         {{"_a", "public"},
          {"_b", "public"},
          {"_c", "public"},
          {"_d", "public"},
          {"_e", "public"}}},
        {"a name of 70 characters kept whole", omf::Pubdef({{long70}}), {{long70, "public"}}},
        {"communal names, near and far, with every length form",
         omf::Comdef({{"__bufin", 512},
                      {"_small", 4},
                      {"_far", 3, true, 70000},
                      {"_huge", 0x1000000},
                      {"_mid", 0x10000}}),
         {{"__bufin", "communal"},
          {"_small", "communal"},
          {"_far", "communal"},
          {"_huge", "communal"},
          {"_mid", "communal"}}},
        {"aliases: the alias is defined, not its substitute",
         omf::Alias({{"@foo$qv", "@foo$qi"}, {"_old", "_new"}}),
         {{"@foo$qv", "alias"}, {"_old", "alias"}}},
        {"COMDAT named through LNAMES and LLNAMES, which share one index space",
         omf::Lnames({"", "_TEXT"}) + omf::Llnames({"?inl@@YAXXZ"}) + omf::Lnames({"_vtbl"}) +
             omf::Comdat(3, "\xC3") + omf::Comdat(4, "\x00\x00", 0, 0x02, true),
         {{"?inl@@YAXXZ", "comdat"}, {"_vtbl", "comdat"}}},
        {"COMDAT with an explicit base (allocation 0) reads its group and segment",
         omf::Lnames({"_x"}) + omf::Comdat(1, "\x90", 0, 0x00),
         {{"_x", "comdat"}}},
        {"a local COMDAT and a continued one are no new definitions",
         omf::Lnames({"_local", "_cont"}) + omf::Comdat(1, "\x90", 0x04) +
             omf::Comdat(2, "\x90", 0x01),
         {}},
        {"a COMDAT whose name index lies outside the names read so far",
         omf::Comdat(1, "\x90") + omf::Lnames({"_late"}),
         {}},
        {"external names and local publics (0xB6) define nothing",
         omf::Extdef({"_ext"}) +
             omf::Record(0xB6, omf::Index(0) + omf::Index(1) + omf::Name("_static") + omf::Word(0) +
                                   omf::Index(0)),
         {}},
        {"a record cut by the end of the bytes gives its whole entries only",
         omf::Pubdef({{"_whole"}}) +
             omf::RawRecord(0x90, 40,
                            std::string("\x00\x01\x03_ok", 6) + std::string("\x00\x00\x00", 3) +
                                std::string("\x09_cut", 5)),
         {{"_whole", "public"}, {"_ok", "public"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(DefinitionsOf(c.records), c.want) << c.label;
}

// A public name stands behind the MODEND, so a walker that read on would report _after as well as
// _in.
TEST(ReadRecordNames, TheModuleEndsAtEitherModend) {
    for (const bool modend32 : {false, true}) {
        const std::string bytes = omf::Theadr("M") + omf::Pubdef({{"_in"}}) +
                                  (modend32 ? omf::Modend32() : omf::Modend()) +
                                  omf::Pubdef({{"_after"}});
        SpanSource source(bytes.data(), bytes.size());
        ModuleWalker walker(source, bytes.size());
        const WalkedModule* m = walker.Next();
        ASSERT_NE(m, nullptr);
        // Fatal, because the next line indexes the first definition.
        ASSERT_EQ(m->names.definitions.size(), 1u) << modend32;
        EXPECT_EQ(m->names.definitions[0].name, "_in");
    }
}

// Order has to hold across records as well as within one, and the 90 characters must come back
// uncut. The second record has a two-byte type index, so a wrong index width would spoil _b.
TEST(ReadRecordNames, ExternalNamesWholeAndInOrder) {
    const std::string long90(90, 'x');
    const std::string bytes = omf::Theadr("M") + omf::Extdef({"_a", long90}) +
                              omf::Extdef({"_b"}, 0x90, true) + omf::Modend();
    const ModuleNames names = ReadRecords(bytes, bytes.size());
    std::vector<std::string> externals;
    for (const External& e : names.externals) externals.emplace_back(e.name);
    EXPECT_EQ(externals, (std::vector<std::string>{"_a", long90, "_b"}));
    EXPECT_TRUE(names.definitions.empty());
}

// The record of one form holding the given names, each with a type index
// that takes two bytes when wide.
struct EntryForm {
    const char* label;
    // Chooses EXTDEF and makes Record ignore pubdef32, which matters to PUBDEF alone.
    bool external;
    bool wide;
    bool pubdef32;

    std::string Record(const std::vector<std::string>& names) const {
        if (external) return omf::Extdef(names, 0x90, wide);
        std::vector<Public> entries;
        for (const std::string& name : names) entries.push_back({name, 0, 0x90});
        return omf::Pubdef(entries, 0, 1, 0, wide, pubdef32);
    }
};

// Every form is cut at each byte, and the names read must be exactly the entries that lie wholly
// before the cut.
TEST(ReadRecordNames, AnEntryCutAnywhereCountsOnlyWhenWhole) {
    const std::vector<std::string> names = {"_a", "_bb", "_ccc"};
    const EntryForm forms[] = {
        {"PUBDEF", false, false, false},
        {"PUBDEF, two-byte indexes", false, true, false},
        {"PUBDEF with 32-bit offsets, two-byte indexes", false, true, true},
        {"EXTDEF", true, false, false},
        {"EXTDEF, two-byte indexes", true, true, false},
    };
    const std::string head = omf::Theadr("M");
    for (const EntryForm& form : forms) {
        // Where each entry ends: the record of the entries up to it, less its checksum.
        std::vector<std::size_t> ends;
        // The loop includes names.end(), so records of one, two and three names are built. Each
        // shares its entry bytes with the full record, hence its size less the checksum byte is
        // where its last entry ends there.
        for (auto last = names.begin() + 1; last <= names.end(); ++last)
            ends.push_back(head.size() + form.Record({names.begin(), last}).size() - 1);
        const std::string bytes = head + form.Record(names);
        // The bytes cut after every byte, the checksum's place and the whole record too.
        for (std::size_t cut = head.size(); cut <= bytes.size(); ++cut) {
            // The whole buffer is passed with a shorter size, so a reader that looked beyond the
            // cut would find real bytes and give a name too many.
            const ModuleNames got = ReadRecords(bytes, cut);
            std::vector<std::string> read;
            if (form.external)
                for (const External& e : got.externals) read.emplace_back(e.name);
            else
                for (const Definition& d : got.definitions) read.emplace_back(d.name);
            // The number of entries that end at or before the cut. A cut between ends[0] and
            // ends[1] gives 1, so just _a is expected, and a cut at ends[1] itself gives 2.
            const auto whole = std::count_if(ends.begin(), ends.end(),
                                             [&](std::size_t end) { return end <= cut; });
            EXPECT_EQ(read, std::vector<std::string>(names.begin(), names.begin() + whole))
                << form.label << ", cut after " << cut << " bytes";
        }
    }
}

}  // namespace
