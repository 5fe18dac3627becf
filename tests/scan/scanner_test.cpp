// The record scanner: stepping over records and fill, the alignment after a
// module, names, index fields, the trace and the Ignore-or-Exit question.
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <tuple>

#include "scan/catalog.h"
#include "tests/scan/scan_fixture.h"
#include "tools/omf/omf_writer.h"

using namespace omf;

namespace {
// A COMENT record of exactly `size` bytes (at least 6).
std::string ComentOfSize(std::size_t size) {
    // Six bytes are not text: type, two of length, two of comment attribute and class, and the
    // checksum. A smaller size would wrap the unsigned subtraction.
    return Coment(0, std::string(size - 6, 'c'));
}

std::string Pattern(std::size_t length) {
    std::string s;
    // The repeating alphabet makes a wrong cut visible: the first 64 characters end in 'L', and a
    // 65th would be 'M'.
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}
}  // namespace

// One library layout to scan: its page size and the record forms that all its modules use. The
// label becomes the test's name.
struct Layout {
    const char* label;
    uint16_t pageSize;
    bool modend32, pubdef32;  // the 32-bit forms of MODEND and PUBDEF
};

class PageSize : public testing::TestWithParam<Layout> {};

// Either form of the module end closes the module and lets the scan cross
// the fill after it; either form of PUBDEF gives the module its names.
TEST_P(PageSize, ModulesOnPageBoundariesAreCatalogued) {
    const Layout& l = GetParam();
    const Library lib = BuildLibrary({{"FIRST", {"_a", "_b"}, {"_x"}, l.modend32, l.pubdef32},
                                      {"SECOND", {}, {}, l.modend32, l.pubdef32},
                                      {"THIRD", {"_c"}, {"_y", "_z"}, l.modend32, l.pubdef32}},
                                     l.pageSize);
    const ScanRun run = Scan(lib.bytes, kExterns);
    EXPECT_EQ(run.exitCode, -1);
    // Neither a trace nor a question was asked for, so a clean scan prints nothing.
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(objCount, 3);
    for (uint16_t m = 0; m < 3; ++m) EXPECT_EQ(obj[m]->offset, lib.offsets[m]);
    // A module's extent runs up to the next module's start, so the page fill between them counts
    // as part of it. The last module has no successor and stops at its own end.
    EXPECT_EQ(ModuleEnd(0), lib.offsets[1]);
    EXPECT_EQ(ModuleEnd(2), lib.ends[2]);
    EXPECT_EQ(objEnd, lib.ends[2]);
    EXPECT_EQ(dictOffset, lib.dictOffset);
    EXPECT_STREQ(obj[1]->name, "SECOND");
    EXPECT_EQ(Publics(0), (std::vector<std::string>{"_a", "_b"}));
    // A module without publics still gets one list entry, this placeholder text.
    EXPECT_EQ(Publics(1), (std::vector<std::string>{"No PUBLIC names"}));
    EXPECT_EQ(Externs(2), (std::vector<std::string>{"_y", "_z"}));
    // The placeholder is counted too: 2 for FIRST, 1 for SECOND and 1 for THIRD.
    EXPECT_EQ(pubTotal, 4);
    // The last record type read stays behind in recType, which shows that the scan stopped at the
    // library end record.
    EXPECT_EQ(recType, kLibEnd);
}

INSTANTIATE_TEST_SUITE_P(Scanner, PageSize,
                         testing::Values(Layout{"page16", 16, false, false},
                                         Layout{"page512", 512, false, false},
                                         Layout{"page16_modend32", 16, true, false},
                                         Layout{"page512_modend32", 512, true, false},
                                         Layout{"page16_pubdef32", 16, false, true},
                                         Layout{"page512_both32", 512, true, true}),
                         ByLabel());

TEST(Scanner, FillAtOddAndAlignedOffsetsMovesToTheNextMultipleOf16) {
    // A THEADR at 0 and a COMENT ending at 0x105; zero fill up to 0x120.
    std::string bytes = Theadr("M") + ComentOfSize(0x105 - 6);
    // The fill starts at 0x105, which is not aligned, and the first step goes to 0x110. That
    // offset is a multiple of 16 but still holds fill, so the scan must move on again to 0x120 and
    // not stay where it is.
    bytes.resize(0x120, '\0');
    bytes += Pubdef({{"P"}}) + Modend();
    const ScanRun run = Scan(bytes, kTrace);
    // Fill leaves no trace line. The PUBDEF takes 11 bytes, 3 of header and 8 of body, which puts
    // the module end at 0x12B.
    EXPECT_EQ(run.out, TraceOf({{0x000, 0x80, 0x0003},
                                {0x006, 0x88, 0x0105 - 6 - 3},
                                {0x120, 0x90, 0x0008},
                                {0x12B, 0x8A, 0x0002}}));
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(Publics(0), std::vector<std::string>{"P"});
}

// The parameters are the number of fill bytes before the page boundary and the type of the module
// end record.
class ModendGap : public testing::TestWithParam<std::tuple<int, uint8_t>> {};

// A module end, in either form, that stops 0 to 3 bytes before the page
// boundary. With 1 or 2 bytes of fill left, the header read right after it
// has type 0 and a length that takes in the next module's type byte: only the
// step over the fill after a module end finds that module.
TEST_P(ModendGap, NextModuleIsFoundAtThePageBoundary) {
    const auto [gap, endType] = GetParam();  // bytes between the end's end and 0x200
    const std::string modend = endType == kModend ? Modend() : Modend32();
    // Either module end record is 5 bytes long. With a gap of 1 it starts at 0x1FA and ends at
    // 0x1FF; a header read there would be 00 80 03, type 0 with length 0x0380, and stepping by
    // that would jump over module B. With a gap of 2 the bytes are 00 00 80, a length of 0x8000.
    const std::size_t modendAt = 0x200 - gap - 5;
    std::string bytes = Theadr("A") + ComentOfSize(modendAt - 6) + modend;
    // Pads up to the boundary; with a gap of 0 the size is already 0x200 and nothing is added.
    bytes.resize(0x200, '\0');
    bytes += Theadr("B") + modend;
    const ScanRun run = Scan(bytes, kTrace);
    EXPECT_EQ(run.out, TraceOf({{0x000, kTheadr, 0x0003},
                                {0x006, kComent, static_cast<uint16_t>(modendAt - 9)},
                                {static_cast<uint32_t>(modendAt), endType, 0x0002},
                                {0x200, kTheadr, 0x0003},
                                {0x206, endType, 0x0002}}));
    ASSERT_EQ(objCount, 2);
    EXPECT_EQ(obj[1]->offset, 0x200u);
    // Module A's extent takes in the gap, so its end is 0x200 whatever the gap. B has nothing
    // after it: 6 bytes of header record and 5 of module end give 0x20B.
    EXPECT_EQ(ModuleEnd(0), 0x200u);
    EXPECT_EQ(objEnd, 0x20Bu);
}

INSTANTIATE_TEST_SUITE_P(Scanner, ModendGap,
                         testing::Combine(testing::Values(0, 1, 2, 3),
                                          testing::Values(kModend, kModend32)),
                         [](const auto& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // tuple is spelled out as, for example, "gap1_modend32".
                             return "gap" + std::to_string(std::get<0>(p.param)) +
                                    (std::get<1>(p.param) == kModend ? "" : "_modend32");
                         });

// A module whose records hold a second module header (Borland's debug
// information names an include file so), before the module's end.
struct InnerHeader {
    const char* label;
    uint16_t pageSize;  // 0: a plain object file, no library header
    bool onPage;        // the inner header begins a page
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> publics;
};

class InnerHeaders : public testing::TestWithParam<InnerHeader> {};

// Inside a library only a header on a page begins a module: one inside a page
// belongs to the module open, which runs to its end. The trace shows every
// header alike.
TEST_P(InnerHeaders, AHeaderInsideAPageBelongsToTheOpenModule) {
    const InnerHeader& c = GetParam();
    std::string bytes = c.pageSize != 0 ? LibHeader(c.pageSize, 0, 1) : "";
    const uint32_t outerAt = static_cast<uint32_t>(bytes.size());
    bytes += Theadr("mltmstub.c") + Pubdef({{"_before"}});
    if (c.onPage) {
        const std::size_t page = bytes.size() / c.pageSize * c.pageSize + c.pageSize;
        bytes += ComentOfSize(page - bytes.size() < 6 ? page - bytes.size() + c.pageSize
                                                      : page - bytes.size());
    } else if (c.pageSize != 0 && bytes.size() % c.pageSize == 0) {
        bytes += ComentOfSize(7);
    }
    const uint32_t innerAt = static_cast<uint32_t>(bytes.size());
    bytes += Theadr("multimon.h") + Pubdef({{"_after"}}) + Modend();
    const uint32_t outerEnd = static_cast<uint32_t>(bytes.size());
    if (c.pageSize != 0) PadTo(bytes, c.pageSize);
    const uint32_t nextAt = static_cast<uint32_t>(bytes.size());
    bytes += Theadr("NEXT") + Modend();
    if (c.pageSize != 0) {
        PadTo(bytes, c.pageSize);
        bytes += LibEnd(static_cast<uint32_t>(bytes.size()));
    }
    const ScanRun run = Scan(bytes, kTrace);
    EXPECT_NE(run.out.find(TraceOf({{innerAt, kTheadr, 0x000C}})), std::string::npos) << run.out;
    ASSERT_EQ(objCount, c.names.size());
    for (uint16_t m = 0; m < objCount; ++m) {
        EXPECT_EQ(obj[m]->name, c.names[m]);
        EXPECT_EQ(Publics(m), c.publics[m]) << c.names[m];
    }
    EXPECT_EQ(obj[0]->offset, c.names[0] == "mltmstub.c" ? outerAt : innerAt);
    EXPECT_EQ(ModuleEnd(0), c.pageSize != 0 ? nextAt : outerEnd);
    EXPECT_EQ(obj[1]->offset, nextAt);
}

const std::vector<std::string> kNoPublics = {"No PUBLIC names"};
INSTANTIATE_TEST_SUITE_P(
    Scanner, InnerHeaders,
    testing::Values(
        InnerHeader{
            "page16", 16, false, {"mltmstub.c", "NEXT"}, {{"_before", "_after"}, kNoPublics}},
        InnerHeader{
            "page512", 512, false, {"mltmstub.c", "NEXT"}, {{"_before", "_after"}, kNoPublics}},
        InnerHeader{"onPage16", 16, true, {"multimon.h", "NEXT"}, {{"_after"}, kNoPublics}},
        InnerHeader{"onPage512", 512, true, {"multimon.h", "NEXT"}, {{"_after"}, kNoPublics}},
        InnerHeader{"objectFile", 0, false, {"multimon.h", "NEXT"}, {{"_after"}, kNoPublics}}),
    ByLabel());

class NameLength : public testing::TestWithParam<std::size_t> {};

// The cut applies to what is stored, not to what is read: the characters past the 64th must still
// be consumed. AFTER and NEXT stand right behind the long name in their records, so they come out
// right only if the reader has passed all of it.
TEST_P(NameLength, NamesAreCutAt64AndTheStreamStaysInStep) {
    const std::string name = Pattern(GetParam());
    const std::string kept = name.substr(0, 64);
    const std::string bytes =
        Theadr(name) + Extdef({name, "AFTER"}) + Pubdef({{name, 0x1234, 1}, {"NEXT"}}) + Modend();
    const ScanRun run = Scan(bytes, kExterns);
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(obj[0]->name, kept);
    EXPECT_EQ(Publics(0), (std::vector<std::string>{kept, "NEXT"}));
    EXPECT_EQ(Externs(0), (std::vector<std::string>{kept, "AFTER"}));
}

// 0 is an empty name, 64 the longest kept whole, 65 the first to lose a character, and 255 the
// most a one-byte length can state.
INSTANTIATE_TEST_SUITE_P(Scanner, NameLength, testing::Values(0, 1, 64, 65, 70, 255),
                         [](const auto& p) { return "length" + std::to_string(p.param); });

// One way of encoding the fields around the public names. A frame is present in the record when
// the group and segment are both 0, and `wide` writes an index in two bytes even when one would
// do.
struct PubdefForm {
    const char* label;
    uint16_t group, segment, frame;
    bool wide;
    bool pubdef32;         // 0x91: 32-bit public offsets
    uint32_t firstOffset;  // the first name's offset
};

class PubdefForms : public testing::TestWithParam<PubdefForm> {};

TEST_P(PubdefForms, IndexesFrameAndOffsetsAreReadOver) {
    const PubdefForm f = GetParam();
    // The indexes 0x90 and 0x85 do not fit the one-byte form, which ends at 0x7F, so even the
    // cases that are not wide hold two-byte indexes: 0x90 is written 80 90. The second name in
    // each record shows whether the first entry was read over at its right length.
    const std::string bytes = Theadr("M") +
                              Pubdef({{"FIRST", f.firstOffset, 0x90}, {"SECOND", 2, 3}}, f.group,
                                     f.segment, f.frame, f.wide, f.pubdef32) +
                              Extdef({"E1", "E2"}, 0x85, f.wide) + Modend();
    Scan(bytes, kExterns);
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(Publics(0), (std::vector<std::string>{"FIRST", "SECOND"}));
    EXPECT_EQ(Externs(0), (std::vector<std::string>{"E1", "E2"}));
}

// A 32-bit offset whose upper bytes read as a type index and a name length
// would put a 16-bit reading out of step.
constexpr uint32_t kOffset32 = 0x05410203;

// kOffset32 is stored as 03 02 41 05. A reader taking 16 bits would use 03 02 as the offset, 41 as
// the type index and 05 as the length of the next name, and so lose SECOND. In the frame cases two
// more bytes stand before the first name.
INSTANTIATE_TEST_SUITE_P(
    Scanner, PubdefForms,
    testing::Values(PubdefForm{"plain", 0, 1, 0, false, false, 1},
                    PubdefForm{"twoByte", 1, 2, 0, true, false, 1},
                    PubdefForm{"highIndex", 0x81, 0x300, 0, false, false, 1},
                    PubdefForm{"frame", 0, 0, 0x1234, false, false, 1},
                    PubdefForm{"frameTwoByte", 0, 0, 0xFFFF, true, false, 1},
                    PubdefForm{"plain32", 0, 1, 0, false, true, kOffset32},
                    PubdefForm{"twoByte32", 1, 2, 0, true, true, kOffset32},
                    PubdefForm{"frame32", 0, 0, 0x1234, false, true, kOffset32},
                    PubdefForm{"frameTwoByte32", 0, 0, 0xFFFF, true, true, 0xFFFFFFFF}),
    ByLabel());

TEST(Scanner, TraceListsEveryHandledRecordAndNothingAfterTheLibraryEnd) {
    const std::string theadr = Theadr("ONE"), pubdef = Pubdef({{"_one"}}), modend = Modend();
    std::string bytes = LibHeader(16, 0x400, 1) + theadr + pubdef + modend;
    // The header fills one 16-byte page and the THEADR takes 8 bytes, so the PUBDEF is at 0x18. It
    // is 14 bytes long, which puts the module end at 0x26 and, after padding, the library end at
    // 0x30.
    const uint32_t modendAt = 16 + theadr.size() + pubdef.size();
    PadTo(bytes, 16);
    const uint32_t endAt = bytes.size();
    bytes += LibEnd(endAt);
    // What follows the end record would parse as a module; it is never read.
    bytes += Theadr("GHOST") + Pubdef({{"_ghost"}}) + Modend();
    const ScanRun run = Scan(bytes, kTrace);
    // The library end record reaches to 0x200, so from 0x30 its length field is 0x200 - 0x30 - 3 =
    // 0x1CD.
    EXPECT_EQ(run.out, TraceOf({{0x00, 0xF0, 0x000D},
                                {0x10, 0x80, 0x0005},
                                {0x18, 0x90, static_cast<uint16_t>(pubdef.size() - 3)},
                                {modendAt, 0x8A, 0x0002},
                                {endAt, 0xF1, static_cast<uint16_t>(0x200 - endAt - 3)}}));
    ASSERT_EQ(objCount, 1);
    // The dictionary offset is the one given in the library header; the file itself holds no
    // dictionary there.
    EXPECT_EQ(dictOffset, 0x400u);
    EXPECT_EQ(pubTotal, 1);
}

// Records laid one after another from offset 0, as a plain object file.
struct Traceable {
    std::vector<std::string> records;
    std::string Bytes() const {
        std::string bytes;
        for (const std::string& r : records) bytes += r;
        return bytes;
    }
    // The trace lines of records [from, to).
    std::string Trace(std::size_t from, std::size_t to) const {
        std::vector<Traced> lines;
        uint32_t at = 0;
        for (std::size_t i = 0; i < to; ++i) {
            const std::string& r = records[i];
            if (i >= from)
                lines.push_back({at, static_cast<uint8_t>(r[0]),
                                 static_cast<uint16_t>(static_cast<uint8_t>(r[1]) |
                                                       static_cast<uint8_t>(r[2]) << 8)});
            at += static_cast<uint32_t>(r.size());
        }
        return TraceOf(lines);
    }
};

std::vector<Public> NumberedPublics(int count) {
    std::vector<Public> names;
    for (int i = 0; i < count; ++i) names.push_back({"_p" + std::to_string(i)});
    return names;
}

// Each record's trace line comes before whatever its handler prints: the
// Ignore-or-Exit question, a limit that ends the program; and a trace longer
// than the lines kept back at a time comes whole and in order.
TEST(Scanner, TraceLinesComeBeforeWhatTheirRecordPrints) {
    const std::string question = "\nToo more .obj in this library. (I)gnore or (E)xit ?";
    {
        const Traceable lib{
            {Theadr("M1"), Pubdef({{"_a"}}), Modend(), Theadr("M2"), Pubdef({{"_b"}}), Modend()}};
        const ScanRun run = Scan(lib.Bytes(), kTrace, "i", 1);
        EXPECT_EQ(run.out, lib.Trace(0, 4) + question + lib.Trace(4, 6));
        EXPECT_EQ(run.exitCode, -1);
    }
    {
        const Traceable lib{{Theadr("M"), Coment(0, "c"), Pubdef(NumberedPublics(1025)),
                             Coment(0, "never"), Modend()}};
        const ScanRun run = Scan(lib.Bytes(), kTrace);
        EXPECT_EQ(run.out, lib.Trace(0, 3) + "OBJ contain more than 1024 PUBLIC's\n");
        EXPECT_EQ(run.exitCode, 1);
    }
    {
        Traceable lib{{Theadr("LONG")}};
        for (int i = 0; i < 600; ++i) lib.records.push_back(Coment(0, std::to_string(i)));
        lib.records.push_back(Pubdef({{"_z"}}));
        for (int i = 0; i < 600; ++i) lib.records.push_back(Lnames({"L"}));
        lib.records.push_back(Modend());
        const ScanRun run = Scan(lib.Bytes(), kTrace);
        EXPECT_EQ(run.out, lib.Trace(0, lib.records.size()));
        EXPECT_EQ(run.exitCode, -1);
    }
}

TEST(Scanner, PlainObjectModuleEndsAtTheEndOfTheFile) {
    const std::string bytes = ModuleBytes({"PLAIN.ASM", {"_p"}, {}});
    const ScanRun run = Scan(bytes);
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(obj[0]->offset, 0u);
    // With no fill and no library end behind it, the module ends exactly where the file does.
    EXPECT_EQ(objEnd, bytes.size());
    EXPECT_EQ(dictOffset, 0u);
}

TEST(Scanner, RecordsFollowTheCatalogueStates) {
    // The records lie back to back with no page fill, so the step taken after a module end must
    // not move when the next byte is already a record type.
    const std::string bytes =
        Pubdef({{"ORPHAN"}}) + Modend() +                            // no module yet: passed over
        Pubdef({{"ORPHAN32"}}, 0, 1, 0, false, true) + Modend32() +  // the same in 32-bit form
        Theadr("DROPPED") + Pubdef({{"D"}}) +                        // dropped by the next THEADR
        Theadr("KEPT") + Pubdef({{"WIDE"}}, 0, 1, 0, false, true) +  // 0x91: 32-bit offsets
        Record(0x00, "zz") +                                         // type 0, not fill
        Pubdef({{"K"}}) + Modend() +                                 //
        Theadr("END32") + Pubdef({{"E"}}) + Modend32() +             // 0x8B closes as 0x8A does
        Theadr("LAST") + Modend();
    const ScanRun run = Scan(bytes, kTrace);
    // The record holds two bytes and a checksum, hence length 3. It is traced and stepped over
    // like an ordinary record, and the PUBDEF for K after it still reaches KEPT.
    EXPECT_NE(run.out.find(" 00 0003\n"), std::string::npos) << run.out;
    ASSERT_EQ(objCount, 3);
    EXPECT_STREQ(obj[0]->name, "KEPT");
    EXPECT_EQ(Publics(0), (std::vector<std::string>{"WIDE", "K"}));
    EXPECT_STREQ(obj[1]->name, "END32");
    EXPECT_EQ(Publics(1), std::vector<std::string>{"E"});
    EXPECT_EQ(ModuleEnd(1), obj[2]->offset);
    EXPECT_STREQ(obj[2]->name, "LAST");
    EXPECT_EQ(Publics(2), std::vector<std::string>{"No PUBLIC names"});
    // WIDE, K, E and the placeholder of LAST make 4. The orphans and the name in DROPPED must not
    // be left in the total.
    EXPECT_EQ(pubTotal, 4);
    EXPECT_EQ(objEnd, bytes.size());
}

TEST(Scanner, ModendWithoutModuleLeavesObjEnd) {
    Scan(Pubdef({{"ORPHAN"}}) + Modend());
    EXPECT_EQ(objCount, 0);
    // A module end with no open module closes nothing, so objEnd keeps its starting value.
    EXPECT_EQ(objEnd, 0u);
}

TEST(Scanner, LongRecordMovesTheScanByItsFullLength) {
    // A COMENT of length 0xFFFF: the position sum must not wrap at 16 bits.
    const std::string bytes =
        Theadr("BIG") + Coment(0, std::string(0xFFFE - 2, 'x')) + Pubdef({{"_after"}}) + Modend();
    // The comment record starts at 8 and takes 3 + 0xFFFF bytes, so the next one is at 0x1000A. A
    // sum kept in 16 bits would give 0x000A, back inside the comment.
    Scan(bytes);
    ASSERT_EQ(objCount, 1);
    EXPECT_EQ(Publics(0), std::vector<std::string>{"_after"});
}

// Bytes put after a complete module, breaking off at some point within a record.
struct Truncated {
    const char* label;
    std::string bytes;
};

class TruncatedFile : public testing::TestWithParam<Truncated> {};

// The end of the file ends the scan quietly, keeping what was catalogued.
TEST_P(TruncatedFile, EndsTheScanQuietly) {
    const std::string whole = ModuleBytes({"WHOLE", {"_w"}, {"_v"}});
    const ScanRun run = Scan(whole + GetParam().bytes, kExterns);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.out, "");
    // In the cases that begin with a THEADR for CUT, that module never reaches a module end, so it
    // must not be counted beside WHOLE.
    ASSERT_EQ(objCount, 1);
    EXPECT_STREQ(obj[0]->name, "WHOLE");
}

// The cuts fall at different reads: after 2 of the 3 header bytes, in a record body, in a name
// that promises 0x1F characters and has 2, and after a complete list entry. In the last two cases
// the length 0xFFFF promises more entries, so the end of the file has to stop the list loop.
INSTANTIATE_TEST_SUITE_P(
    Scanner, TruncatedFile,
    testing::Values(Truncated{"shortHeader", std::string("\x80\x05", 2)},
                    Truncated{"recordPastEnd", RawRecord(0x88, 0xFFF0, "abc")},
                    Truncated{"nameCut", Theadr("CUT") + RawRecord(0x80, 0x0020,
                                                                   "\x1F"
                                                                   "AB")},
                    Truncated{"pubdefCut", Theadr("CUT") + RawRecord(0x90, 0xFFFF,
                                                                     std::string("\x00\x01\x03"
                                                                                 "ABC\x00\x00\x00",
                                                                                 9))},
                    Truncated{"extdefCut", Theadr("CUT") + RawRecord(0x8C, 0xFFFF,
                                                                     std::string("\x03"
                                                                                 "ABC\x00",
                                                                                 5))}),
    ByLabel());

namespace {
const char kTooMore[] = "\nToo more .obj in this library. (I)gnore or (E)xit ?";

std::string Times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
}  // namespace

// What is typed at the question, how many times the question is then printed, and the exit code,
// with -1 when the scan carries on.
struct Answer {
    const char* label;
    std::string input;
    int questions;
    int exitCode;
};

class FullTable : public testing::TestWithParam<Answer> {};

TEST_P(FullTable, AsksOnceThenLeavesLaterModulesOut) {
    const Answer a = GetParam();
    const Library lib = BuildLibrary(
        {{"M1", {"_1"}, {}}, {"M2", {"_2"}, {}}, {"M3", {"_3"}, {}}, {"M4", {"_4"}, {}}});
    // Room for two modules, so M3 is the first that does not fit.
    const ScanRun run = Scan(lib.bytes, 0, a.input, 2);
    EXPECT_EQ(run.out, Times(kTooMore, a.questions));
    EXPECT_EQ(run.exitCode, a.exitCode);
    EXPECT_EQ(objCount, 2);
    if (a.exitCode == -1) {
        // The choice is remembered: M4 does not fit either, yet the question is not printed again
        // for it.
        EXPECT_EQ(ignoreChosen, 1);
        EXPECT_EQ(recType, kLibEnd);  // the scan ran to the library end
        EXPECT_EQ(pubTotal, 2);
        // The modules left out do not move objEnd, which stays at the end of M2, the last one
        // catalogued.
        EXPECT_EQ(objEnd, lib.ends[1]);
    }
}

// Input is taken one character at a time and the newline counts as a wrong answer. "x\ni\n"
// therefore asks three times, for x, the newline and i. "x\n" also asks three times, the third
// meeting the end of input, which counts as Exit.
INSTANTIATE_TEST_SUITE_P(Scanner, FullTable,
                         testing::Values(Answer{"i", "i\n", 1, -1}, Answer{"upperI", "I\n", 1, -1},
                                         Answer{"xThenI", "x\ni\n", 3, -1},
                                         Answer{"E", "E\n", 1, 1}, Answer{"e", "e\n", 1, 1},
                                         Answer{"endOfInput", "", 1, 1},
                                         Answer{"xThenEnd", "x\n", 3, 1}),
                         ByLabel());
