// The module walk over libraries and object files built with the OMF writer:
// each module's place and names, every kind of definition, and where and why
// a damaged file stops the walk.
#include "batch/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/omf/omf_writer.h"

namespace {

// Holds copies of the text, since WalkBytes returns after its source and walker are gone. The
// defaulted comparison lets a test match whole lists of modules at once.
struct Walked {
    uint64_t offset;
    uint64_t size;
    std::string name;
    std::vector<std::string> definitions;  // "name/kind"
    std::vector<std::string> externals;
    bool operator==(const Walked&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Walked.
void PrintTo(const Walked& w, std::ostream* os) {
    *os << w.name << "@" << w.offset << "+" << w.size << " "
        << testing::PrintToString(w.definitions) << " " << testing::PrintToString(w.externals);
}

struct Walk {
    std::vector<Walked> modules;
    WalkEnd end;
    uint32_t pageSize = 0;
    uint32_t dictionaryOffset = 0;
};

// Flattens each module into strings, so that one comparison covers names, kinds, order and import
// details. With no choice given, both definitions and externals are gathered; the first flag of a
// choice governs definitions, the second externals.
Walk WalkBytes(const std::string& bytes, NameChoice choice = {}) {
    SpanSource source(bytes.data(), bytes.size());
    ModuleWalker walker(source, bytes.size(), choice);
    Walk walk;
    // Next gives null at a sound end and at damage alike; End tells the two apart, so it is read
    // after the loop.
    while (const WalkedModule* m = walker.Next()) {
        Walked w{m->offset, m->size, std::string(m->name), {}, {}};
        for (const Definition& d : m->names.definitions) {
            std::string text = std::string(d.name) + "/" + KindName(d.kind);
            if (d.kind == DefinitionKind::Import) {
                // An import's definition holds an index into a separate list, where its DLL and
                // entry are. The # keeps an ordinal apart from an entry name: _Ord by ordinal 23
                // becomes _Ord/import/WSOCK32.dll/#23.
                const Import& i = m->names.imports[d.import];
                text += "/" + std::string(i.dll) + "/" +
                        (i.byOrdinal ? "#" + std::to_string(i.ordinal) : std::string(i.entryName));
            }
            w.definitions.push_back(text);
        }
        for (const External& e : m->names.externals)
            w.externals.push_back(std::string(e.name) + (e.comdat ? "/c" : ""));
        walk.modules.push_back(w);
    }
    walk.end = walker.End();
    walk.pageSize = walker.PageSize();
    walk.dictionaryOffset = walker.DictionaryOffset();
    return walk;
}

// A library of the given module bytes, each on a page, as a librarian lays it out.
struct Laid {
    std::string bytes;
    // Module i runs from offsets[i] up to, but not including, ends[i]; the fill to the next page
    // comes after that.
    std::vector<uint64_t> offsets, ends;
    uint64_t libEnd = 0;
};
// The first module goes straight after the header, so its place on a page rests on LibHeader
// giving a whole number of pages. No dictionary follows the library end.
Laid LayOut(const std::vector<std::string>& modules, uint16_t pageSize = 16) {
    Laid lib;
    lib.bytes = omf::LibHeader(pageSize, 0x12345, 1);
    for (const std::string& m : modules) {
        lib.offsets.push_back(lib.bytes.size());
        lib.bytes += m;
        lib.ends.push_back(lib.bytes.size());
        // The end is noted before the padding, so ends leaves the fill out; the next module then
        // begins at a multiple of pageSize.
        omf::PadTo(lib.bytes, pageSize);
    }
    lib.libEnd = lib.bytes.size();
    lib.bytes += omf::LibEnd(static_cast<uint32_t>(lib.bytes.size()));
    return lib;
}

std::string Module(const std::string& name, const std::string& records) {
    return omf::Theadr(name) + records + omf::Modend();
}

// A module followed by another has a size that reaches to the next one's start, fill included,
// while the last one's size stops at its own end. The 200-character name must come back uncut, and
// its module must be listed though it names nothing.
TEST(ModuleWalk, EachModulesPlaceAndWholeNameInLibraryOrder) {
    const std::string long200(200, 'N');
    const omf::Library lib = omf::BuildLibrary(
        {{"FIRST", {"_a", "_b"}, {"_x"}}, {long200, {}, {}}, {"LAST", {"_z"}, {}, true, true}}, 32);
    const Walk walk = WalkBytes(lib.bytes);
    const std::vector<Walked> want = {
        {lib.offsets[0],
         lib.offsets[1] - lib.offsets[0],
         "FIRST",
         {"_a/public", "_b/public"},
         {"_x"}},
        {lib.offsets[1], lib.offsets[2] - lib.offsets[1], long200, {}, {}},
        {lib.offsets[2], lib.ends[2] - lib.offsets[2], "LAST", {"_z/public"}, {}},
    };
    EXPECT_EQ(walk.modules, want);
    EXPECT_EQ(walk.end.stop, WalkStop::Sound);
    EXPECT_EQ(walk.end.offset, lib.libEndOffset);
    EXPECT_EQ(walk.pageSize, 32u);
    EXPECT_EQ(walk.dictionaryOffset, lib.dictOffset);
}

// LNAMES and LLNAMES share one numbering that starts at 1 and counts the empty name: the empty one
// is 1, _TEXT 2, ?inl@@YAXXZ 3 and _cx, from a later record, 4. COMDAT 3 and CEXTDEF 4 rest on
// this, so adding a name record before them means renumbering.
TEST(ModuleWalk, EveryKindOfDefinitionAndBothKindsOfExternalInRecordOrder) {
    const std::string records =
        omf::Lnames({"", "_TEXT"}) + omf::Llnames({"?inl@@YAXXZ"}) + omf::Pubdef({{"_pub"}}) +
        omf::Pubdef({{"_pub32"}}, 0, 1, 0, false, true) + omf::Comdef({{"__bufin", 512}}) +
        omf::Alias({{"@f$qv", "@f$qi"}}) + omf::Comdat(3, "\xC3") +
        omf::ImportByName("_Beep@8", "KERNEL32.dll", "Beep") +
        omf::ImportByName("_Sleep", "KERNEL32.dll", "") +
        omf::ImportByOrdinal("_Ord", "WSOCK32.dll", 23) + omf::Coment(0xA0, "\x02odd") +
        omf::Extdef({"_e1"}) + omf::Lnames({"_cx"}) + omf::Cextdef({4, 9}) + omf::Extdef({"_e2"});
    const Walk walk = WalkBytes(Module("KINDS", records));
    ASSERT_EQ(walk.modules.size(), 1u);
    // _Sleep is imported with an empty entry name, so its own name is given as the entry. The
    // COMENT holding "odd" adds no definition, and ALIAS gives the first name of its pair.
    EXPECT_EQ(walk.modules[0].definitions,
              (std::vector<std::string>{
                  "_pub/public", "_pub32/public", "__bufin/communal", "@f$qv/alias",
                  "?inl@@YAXXZ/comdat", "_Beep@8/import/KERNEL32.dll/Beep",
                  "_Sleep/import/KERNEL32.dll/_Sleep", "_Ord/import/WSOCK32.dll/#23"}));
    // The CEXTDEF index 9 names nothing: no name.
    EXPECT_EQ(walk.modules[0].externals, (std::vector<std::string>{"_e1", "_cx/c", "_e2"}));
    EXPECT_EQ(walk.end.stop, WalkStop::Sound);
    EXPECT_EQ(walk.pageSize, 0u);  // an object file
}

TEST(ModuleWalk, OnlyTheNamesAskedFor) {
    const std::string bytes = Module("M", omf::Pubdef({{"_p"}}) + omf::Extdef({"_e"}));
    const Walk definitions = WalkBytes(bytes, {true, false});
    EXPECT_EQ(definitions.modules[0].definitions, std::vector<std::string>{"_p/public"});
    EXPECT_TRUE(definitions.modules[0].externals.empty());
    // With both flags off the walk still finds the module and reads its name; the flags leave out
    // names, not modules.
    const Walk none = WalkBytes(bytes, {false, false});
    EXPECT_TRUE(none.modules[0].definitions.empty());
    EXPECT_TRUE(none.modules[0].externals.empty());
    EXPECT_EQ(none.modules[0].name, "M");
}

TEST(ModuleWalk, AModuleLargerThanTheWindowKeepsEveryName) {
    // 8000 names of 80 bytes in records of about 1 KB: some 700 KB.
    std::vector<std::string> names;
    // The letter comes round again every 26 names, so the number at the end is what keeps names
    // such as 0 and 26 apart.
    for (int i = 0; i < 8000; ++i)
        names.push_back(std::string(75, 'a' + i % 26) + std::to_string(i));
    const omf::Library lib = omf::BuildLibrary({{"BIG", names, names}, {"NEXT", {"_n"}, {}}});
    const Walk walk = WalkBytes(lib.bytes);
    ASSERT_EQ(walk.modules.size(), 2u);
    std::vector<std::string> publics;
    for (const std::string& n : names) publics.push_back(n + "/public");
    EXPECT_EQ(walk.modules[0].definitions, publics);
    EXPECT_EQ(walk.modules[0].externals, names);
    EXPECT_EQ(walk.modules[1].definitions, std::vector<std::string>{"_n/public"});
    EXPECT_EQ(walk.end.stop, WalkStop::Sound);
}

TEST(ModuleWalk, AHeaderInsideAModuleOffAPageIsTheModulesOwn) {
    // Debug information naming an include file, before the module's end.
    const std::string inner = omf::Theadr("multimon.h");
    const Laid lib =
        LayOut({Module("mltmstub.c", omf::Pubdef({{"_a"}}) + inner + omf::Pubdef({{"_b"}})),
                Module("NEXT", "")});
    // Guards the test's own layout: on a page start the inner header would count as the next
    // module, as the damage test below expects. A change to the records before it could move it
    // there.
    ASSERT_NE(
        (lib.offsets[0] + omf::Theadr("mltmstub.c").size() + omf::Pubdef({{"_a"}}).size()) % 16,
        0u);
    const Walk walk = WalkBytes(lib.bytes);
    ASSERT_EQ(walk.modules.size(), 2u);
    EXPECT_EQ(walk.modules[0].name, "mltmstub.c");
    EXPECT_EQ(walk.modules[0].definitions, (std::vector<std::string>{"_a/public", "_b/public"}));
    EXPECT_EQ(walk.modules[0].size, lib.offsets[1] - lib.offsets[0]);
    EXPECT_EQ(walk.end.stop, WalkStop::Sound);
}

// Each case expects the modules that were whole before the stop, the reason and the offset. For a
// module without its end, the offset is that module's start, not the place of the header or
// library end that gave it away.
TEST(ModuleWalk, DamageStopsTheWalkAndSaysWhereAndWhy) {
    const Laid lib = LayOut(
        {Module("A", omf::Pubdef({{"_a"}})), Module("B", omf::Pubdef({{"_b"}})), Module("C", "")});
    const std::string headerless = omf::Theadr("B") + omf::Pubdef({{"_b"}});  // B without its end
    const Laid open = LayOut({Module("A", ""), headerless, Module("C", "")});
    const Laid openLast = LayOut({Module("A", ""), headerless});
    std::string notRecord = lib.bytes;
    notRecord[lib.offsets[1]] = '\x10';
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<std::string> names;
        WalkStop stop;
        uint64_t offset;
    };
    // A record is a type byte, two length bytes, then as many bytes as the length says. The THEADR
    // of B takes 6 bytes, so a cut 5 bytes in leaves it one short, and a cut after 1 byte leaves
    // no length at all. The last case is no damage: the two zero bytes are passed over and the
    // walk ends at the file's size.
    const std::vector<Case> cases = {
        {"cut inside the second module",
         lib.bytes.substr(0, lib.offsets[1] + 5),
         {"A"},
         WalkStop::RecordPastEnd,
         lib.offsets[1]},
        {"cut after the last module's fill",
         lib.bytes.substr(0, lib.libEnd),
         {"A", "B", "C"},
         WalkStop::NoLibraryEnd,
         lib.libEnd},
        {"cut inside a record header",
         lib.bytes.substr(0, lib.offsets[1] + 1),
         {"A"},
         WalkStop::RecordPastEnd,
         lib.offsets[1]},
        {"a module header on a page start before the module's end",
         open.bytes,
         {"A"},
         WalkStop::ModuleWithoutEnd,
         open.offsets[1]},
        {"the library end before the module's end",
         openLast.bytes,
         {"A"},
         WalkStop::ModuleWithoutEnd,
         openLast.offsets[1]},
        {"no record type where a module should begin",
         notRecord,
         {"A"},
         WalkStop::NotARecord,
         lib.offsets[1]},
        {"a record length past the end of the file",
         lib.bytes.substr(0, lib.offsets[2]) + omf::RawRecord(0x80, 0xFFFF,
                                                              "\x01"
                                                              "C"),
         {"A", "B"},
         WalkStop::RecordPastEnd,
         lib.offsets[2]},
        {"an object file cut before its end",
         Module("OBJ", "").substr(0, 6),
         {},
         WalkStop::RecordPastEnd,
         0},
        {"an object file without its end",
         omf::Theadr("OBJ") + omf::Pubdef({{"_p"}}),
         {},
         WalkStop::ModuleWithoutEnd,
         0},
        {"an object file and two zero bytes",
         Module("OBJ", "") + std::string(2, '\0'),
         {"OBJ"},
         WalkStop::Sound,
         Module("OBJ", "").size() + 2},
    };
    for (const Case& c : cases) {
        const Walk walk = WalkBytes(c.bytes);
        std::vector<std::string> names;
        for (const Walked& w : walk.modules) names.push_back(w.name);
        EXPECT_EQ(names, c.names) << c.label;
        EXPECT_EQ(walk.end.stop, c.stop) << c.label;
        EXPECT_EQ(walk.end.offset, c.offset) << c.label;
    }
    // The module before the damage is the last: it ends with its MODEND.
    const Walk cut = WalkBytes(cases[0].bytes);
    // Uses the first case in the list, so that one must stay first. In the undamaged library the
    // size of A would reach to offsets[1], fill included; here no whole module follows, and it
    // stops at ends[0].
    EXPECT_EQ(cut.modules[0].size, lib.ends[0] - lib.offsets[0]);
}

}  // namespace
