// --uses, --pull and --check as a script runs them, on one library and on
// several: their lines, their JSON, their exit codes, and each fault --check
// finds in a library the writer laid out as a librarian does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/batch/batch_run.h"
#include "tests/support/run.h"
#include "tools/omf/omf_writer.h"

namespace {

// A small C run-time: printf needs putc and the stream table, putc needs
// the stream table and a name nothing defines.
const std::vector<omf::Module> kRuntime = {
    {"printf.c", {"_printf"}, {"_putc", "__streams"}},
    {"putc.c", {"_putc"}, {"__streams", "__flush_hook"}},
    {"streams.c", {"__streams"}, {}},
    {"main.c", {"_main"}, {"_printf", "_exit"}},
};

// Gives module m's offset in the file as decimal text, the form the expected lines use, so that no
// test depends on how long the writer makes a module.
std::string At(const omf::Library& lib, std::size_t m) {
    return std::to_string(lib.offsets[m]);
}

// The exit code tells whether a module was found: 0 with at least one line, 1 with none. In both
// cases nothing goes to the error stream.
TEST(BatchUses, EachModuleWhoseExternalsHoldTheName) {
    const omf::Library lib = omf::BuildLibrary(kRuntime);
    const std::string path = WriteLibrary(lib.bytes);
    // A plain object file whose external comes through CEXTDEF and LNAMES,
    // and again through EXTDEF: one line.
    const std::string obj =
        WriteLibrary(omf::Theadr("COMDATS") + omf::Lnames({"", "?inline@@"}) + omf::Cextdef({2}) +
                         omf::Extdef({"_plain", "?inline@@"}) + omf::Modend(),
                     "COMDATS.OBJ");
    struct Case {
        std::string name, library;
        int exitCode;
        std::string out;
    };
    // In `_?utc` the ? stands for one character, so the line names the external found, `_putc`,
    // and not the pattern. `?inline@@` begins with a ? of its own and must still find itself. The
    // object file's lines give offset 0 because its THEADR opens the file.
    const std::vector<Case> cases = {
        {"__streams", path, 0,
         "printf.c\t__streams\t" + At(lib, 0) + "\nputc.c\t__streams\t" + At(lib, 1) + "\n"},
        {"_?utc", path, 0, "printf.c\t_putc\t" + At(lib, 0) + "\n"},
        {"_PUTC", path, 1, ""},  // case counts, as for a linker
        {"_printf", path, 0, "main.c\t_printf\t" + At(lib, 3) + "\n"},
        {"_main", path, 1, ""},  // defined, used by none
        {"?inline@@", obj, 0, "COMDATS\t?inline@@\t0\n"},
        {"_plain", obj, 0, "COMDATS\t_plain\t0\n"},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm({"--uses", c.name, c.library});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(BatchPull, TheModulesALinkerTakesBreadthFirst) {
    const omf::Library lib = omf::BuildLibrary(kRuntime);
    const std::string path = WriteLibrary(lib.bytes);
    BatchRun r = RunForm({"--pull", "_main", path});
    EXPECT_EQ(r.exitCode, 1);  // _exit and __flush_hook stay unresolved
    EXPECT_EQ(r.out,
              "main.c\t_main\t-\n"
              "printf.c\t_printf\tmain.c\n"
              "putc.c\t_putc\tprintf.c\n"
              "streams.c\t__streams\tprintf.c\n"
              "-\t_exit\tmain.c\n"
              "-\t__flush_hook\tputc.c\n");
    EXPECT_EQ(r.err, "");
    // Both names are roots, so both show `-` as the asker and come in the order given. printf.c's
    // need of `_putc` adds no line because that module is already taken, and `__streams` is now
    // credited to putc.c, which comes first in the queue.
    r = RunForm({"--pull", "_putc", "--pull", "_printf", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "putc.c\t_putc\t-\nprintf.c\t_printf\t-\nstreams.c\t__streams\tputc.c\n"
              "-\t__flush_hook\tputc.c\n");
    // streams.c has no externals, so nothing stays unresolved and the exit code is 0.
    r = RunForm({"--pull", "__streams", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "streams.c\t__streams\t-\n");
}

// A library of the given modules' bytes as a librarian lays it out, its
// dictionary naming `entries` (a name and its module's index).
std::string LaidOut(const std::vector<std::string>& modules,
                    const std::vector<std::pair<std::string, std::size_t>>& entries) {
    constexpr uint16_t kPage = 16;
    std::string body;
    std::vector<uint16_t> pages;
    for (const std::string& m : modules) {
        // The header fills page 0, so the first module gets page 1. With 48 bytes of padded
        // modules already in the body, the next gets (16 + 48) / 16 = 4. The division is exact
        // only because the body is padded after each module.
        pages.push_back(static_cast<uint16_t>((kPage + body.size()) / kPage));
        body += m;
        omf::PadTo(body, kPage);
    }
    // The size is read before the end record is appended, so the argument is the offset in the
    // file at which that record begins.
    body += omf::LibEnd(static_cast<uint32_t>(kPage + body.size()));
    std::vector<omf::DictEntry> dict;
    // The dictionary holds page numbers, not module indexes, so each index is looked up in
    // `pages`. An index must be below the number of modules.
    for (const auto& [name, m] : entries) dict.push_back({name, pages[m]});
    const std::string blocks = omf::Dictionary(dict);
    // The body now includes the end record, so header page plus body gives the offset where the
    // dictionary starts. The header counts the dictionary in blocks of 512 bytes.
    return omf::LibHeader(kPage, static_cast<uint32_t>(kPage + body.size()),
                          static_cast<uint16_t>(blocks.size() / 512)) +
           body + blocks;
}

TEST(BatchPull, AModuleWithAHeaderInsideIt) {
    // Debug information names an include file with a THEADR inside the
    // module; the externals after it are still the module's.
    const std::string stub = omf::Theadr("mltmstub.c") + omf::Theadr("multimon.h") +
                             omf::Extdef({"_helper"}) + omf::Pubdef({{"_stub"}}) + omf::Modend();
    const std::string helper = omf::ModuleBytes({"helper.c", {"_helper"}, {}});
    const std::string path =
        WriteLibrary(LaidOut({stub, helper}, {{"_stub", 0}, {"_helper", 1}}), "STUB.LIB");
    const BatchRun r = RunForm({"--pull", "_stub", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The module goes by its first THEADR, mltmstub.c, both in its own line and as the one that
    // needs `_helper`. Had the inner THEADR begun a new module, multimon.h would stand there
    // instead.
    EXPECT_EQ(r.out, "mltmstub.c\t_stub\t-\nhelper.c\t_helper\tmltmstub.c\n");
    EXPECT_EQ(RunForm({"--check", path}).out, "");
}

TEST(BatchPull, AsJson) {
    const omf::Library lib = omf::BuildLibrary(kRuntime);
    const std::string path = WriteLibrary(lib.bytes);
    // `--json` stands between the two pulls to show that the options may come in any order and
    // that both names still count as roots.
    const BatchRun r = RunForm({"--pull", "_putc", "--json", "--pull", "_none", path});
    EXPECT_EQ(r.exitCode, 1);
    // A root has null for `needed_by` where the plain lines have `-`. `_none` comes before
    // `__flush_hook` because roots are queued before anything a module asks for.
    EXPECT_EQ(r.out,
              "{\"taken\": [\n"
              "  {\"module\": \"putc.c\", \"offset\": " +
                  At(lib, 1) +
                  ", \"symbol\": \"_putc\", \"needed_by\": null},\n"
                  "  {\"module\": \"streams.c\", \"offset\": " +
                  At(lib, 2) +
                  ", \"symbol\": \"__streams\", \"needed_by\": \"putc.c\"}\n"
                  "], \"unresolved\": [\n"
                  "  {\"symbol\": \"_none\", \"needed_by\": null},\n"
                  "  {\"symbol\": \"__flush_hook\", \"needed_by\": \"putc.c\"}\n"
                  "]}\n");
}

// Three libraries, searched in order; a name in two of them comes from the
// first.
class SeveralLibraries : public testing::Test {
protected:
    // `_sin` is needed by both main.c and printf.c but defined only in the third library, while
    // `_printf` is defined in the second and the third. This lets the tests tell search order from
    // the order of asking.
    void SetUp() override {
        first = WriteLibrary(omf::BuildLibrary({{"main.c", {"_main"}, {"_printf", "_sin"}}}).bytes,
                             "FIRST.LIB");
        second = WriteLibrary(omf::BuildLibrary({{"printf.c", {"_printf"}, {"_sin"}}}).bytes,
                              "SECOND.LIB");
        third = WriteLibrary(
            omf::BuildLibrary({{"sin.c", {"_sin"}, {}}, {"printf2.c", {"_printf"}, {}}}).bytes,
            "THIRD.LIB");
        // The folder is made but the file is never written, so opening this path must fail.
        absent = TempDir("batch-absent") + "/ABSENT.LIB";
    }
    std::string first, second, third, absent;
};

TEST_F(SeveralLibraries, EachLineBegunByItsLibrary) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;  // --find says so of each library without the name
    };
    // A library with a finding: its path, a tab, then its line.
    const std::string junk = WriteLibrary(ReadFileBytes(first) + "junk", "JUNK.LIB");
    // The size of the library before the addition is the offset of the first extra byte, which is
    // where the finding must point.
    const std::string junkAt = std::to_string(ReadFileBytes(first).size());
    // Offset 16 is the first module, right after the header's page. printf2.c is at 112 because
    // sin.c takes six pages: 16 + 6 * 16. One library that answers is enough for exit code 0, even
    // when `--find` reports others without the name. An unresolved name belongs to no library and
    // no module, so `_gone` has `-` in both columns. In the last case the path appears twice: once
    // as the library column and once at the head of the finding.
    const std::vector<Case> cases = {
        {{"--find", "_printf", first, second, third},
         0,
         second + "\tprintf.c\t_printf\tpublic\t16\n" + third +
             "\tprintf2.c\t_printf\tpublic\t112\n",
         "quorel: _printf is not defined in " + first + "; no name there holds it\n"},
        {{"--find", "_exit", first, second},
         1,
         "",
         "quorel: _exit is not defined in " + first +
             "; no name there holds it\nquorel: _exit is not defined in " + second +
             "; no name there holds it\n"},
        {{"--uses", "_sin", first, second, third},
         0,
         first + "\tmain.c\t_sin\t16\n" + second + "\tprintf.c\t_sin\t16\n",
         ""},
        {{"--pull", "_main", first, second, third},
         0,
         first + "\tmain.c\t_main\t-\n" + second + "\tprintf.c\t_printf\tmain.c\n" + third +
             "\tsin.c\t_sin\tmain.c\n",
         ""},
        {{"--pull", "_gone", third, first}, 1, "-\t-\t_gone\t-\n", ""},
        {{"--check", first, third}, 0, "", ""},
        {{"--check", third, junk},
         1,
         junk + "\t" + junk + ":" + junkAt + ": 4 bytes after the dictionary\n",
         ""},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunForm(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
}

TEST_F(SeveralLibraries, OneNotOpenedIsToldTheOthersAnswered) {
    // printf.c defines _printf and uses _sin.
    for (const auto& [form, name] : {std::pair<std::string, std::string>{"--find", "_printf"},
                                     {"--uses", "_sin"},
                                     {"--pull", "_printf"}}) {
        // The absent library is given first, so the test fails if the program stops at the first
        // file it cannot open.
        const BatchRun r = RunForm({form, name, absent, second});
        // A file that cannot be opened outweighs the other results: `--pull _printf` also leaves
        // `_sin` unresolved, which alone would give 1.
        EXPECT_EQ(r.exitCode, 2) << form;
        EXPECT_EQ(r.err, "quorel: " + absent + ": cannot be opened as a file\n") << form;
        // Only the start of the line is compared, since the columns after the module name differ
        // between the three forms.
        EXPECT_NE(r.out.find(second + "\tprintf.c\t"), std::string::npos) << form << r.out;
    }
    const BatchRun r = RunForm({"--check", first, absent});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
}

// A library laid out by the writer, and the same with one fault planted.
class BatchCheck : public testing::Test {
protected:
    void SetUp() override { lib = omf::BuildLibrary(kRuntime); }
    // Module m's first public name as its PUBDEF holds it.
    std::size_t PublicAt(std::size_t m) const {
        // The search is for the name with its length byte, from the module's start, and the 1
        // added steps over that byte. It reads `lib.bytes`, not a changed copy, so it still finds
        // the old name after a test has renamed it in the copy.
        const std::string& name = kRuntime[m].publics[0];
        return lib.bytes.find(omf::Name(name), lib.offsets[m]) + 1;
    }
    // The dictionary entry of a name: where its page number stands.
    std::size_t PageAt(const std::string& name) const {
        // An entry is a length byte, the name and a two-byte page number. For `_main` the page
        // number stands 6 bytes after the entry's start, which is why the tests below subtract 6
        // to get the entry's offset.
        return lib.bytes.find(omf::Name(name), lib.dictOffset) + 1 + name.size();
    }
    static void SetWord(std::string& bytes, std::size_t at, uint16_t value) {
        // Two bytes are replaced in place, so every offset recorded in `lib` still holds for the
        // changed copy.
        bytes.replace(at, 2, omf::Word(value));
    }
    std::vector<std::string> Lines(const std::string& bytes) const {
        const std::string path = WriteLibrary(bytes, "CHECKED.LIB");
        const BatchRun r = RunForm({"--check", path});
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = r.out.find('\n', at);
            // Drops the path and the colon after it, so that a finding begins with its offset. The
            // path differs from run to run, and the expected lines leave it out.
            lines.push_back(r.out.substr(at + path.size() + 1, end - at - path.size() - 1));
            at = end + 1;
        }
        // Checked for every library passed through here: any finding means exit code 1, none means
        // 0.
        EXPECT_EQ(r.exitCode, lines.empty() ? 0 : 1);
        return lines;
    }
    omf::Library lib;
};

TEST_F(BatchCheck, ASoundLibraryHasNoFinding) {
    EXPECT_EQ(Lines(lib.bytes), std::vector<std::string>{});
    // Borland's extended dictionary after the dictionary is the library's too.
    const std::string extended =
        omf::RawRecord(omf::kExtendedDictionary, 4, std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(Lines(lib.bytes + extended), std::vector<std::string>{});
    // The bytes are counted from the end of the extended dictionary, not from the end of the
    // dictionary proper, so the offset is the sum of both sizes.
    EXPECT_EQ(Lines(lib.bytes + extended + "xy"),
              std::vector<std::string>{std::to_string(lib.bytes.size() + extended.size()) +
                                       ": 2 bytes after the dictionary"});
}

TEST_F(BatchCheck, EachFaultItsLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string line;
    };
    std::vector<Case> cases;
    // Each fault is planted in a fresh copy, so faults do not add up. `plant` changes the copy and
    // returns the line expected for it, worked out from the offsets of the sound library.
    const auto planted = [&](const char* what,
                             const std::function<std::string(std::string&)>& plant) {
        std::string bytes = lib.bytes;
        const std::string line = plant(bytes);
        cases.push_back({what, bytes, line});
    };
    planted("a public the dictionary does not find", [&](std::string& b) {
        // The name's bucket emptied: the bucket holds the entry's offset / 2.
        const std::size_t entry = PageAt("_putc") - 1 - 5;
        // Dividing and multiplying by 512 rounds down to the start of the entry's block: an entry
        // 700 bytes into the dictionary is in the block at 512.
        const std::size_t block = lib.dictOffset + (entry - lib.dictOffset) / 512 * 512;
        // A block begins with 37 one-byte buckets. An entry 38 bytes into the block is held as 19,
        // and 0 marks a bucket as empty. The entry's own bytes stay where they are; only the way
        // to them is cut.
        b[block + b.substr(block, 37).find(static_cast<char>((entry - block) / 2))] = 0;
        return At(lib, 1) + ": _putc (public) of module putc.c is not in the dictionary";
    });
    planted("an entry where no module begins", [&](std::string& b) {
        SetWord(b, PageAt("_main"), static_cast<uint16_t>(lib.offsets[3] / 16 + 1));
        return std::to_string(PageAt("_main") - 6) + ": dictionary entry _main points at page " +
               std::to_string(lib.offsets[3] / 16 + 1) + " (offset " +
               std::to_string(lib.offsets[3] + 16) + "), where no module begins";
    });
    planted("an entry at a module that does not define it", [&](std::string& b) {
        // A module does begin at this page, so the entry passes the test for a module's start and
        // fails only on the name: streams.c defines `__streams` alone.
        SetWord(b, PageAt("_main"), static_cast<uint16_t>(lib.offsets[2] / 16));
        return std::to_string(PageAt("_main") - 6) + ": dictionary entry _main points at page " +
               std::to_string(lib.offsets[2] / 16) + " (offset " + At(lib, 2) +
               "), module streams.c, which does not define it";
    });
    planted("a name two modules define", [&](std::string& b) {
        // main.c's _main renamed _putc (same length), its checksum made 0.
        b.replace(PublicAt(3), 5, "_putc");
        // Searches backwards from the name for 0x90, the type byte of the PUBDEF record that holds
        // it.
        const std::size_t record = b.rfind('\x90', PublicAt(3));
        // The length counts the checksum, which is the record's last byte: with length 10 the
        // record takes 13 bytes and the checksum is at record + 12. A checksum of 0 means none was
        // computed, so the new name does not also count as a wrong checksum. Reading only the low
        // length byte is enough for a record this short.
        b[record + 2 + static_cast<unsigned char>(b[record + 1])] = 0;
        return At(lib, 3) + ": _putc (public) is defined by module putc.c at " + At(lib, 1) +
               " and again by main.c: the linker takes the first";
    });
    planted("a byte in the fill", [&](std::string& b) {
        // The byte just before putc.c is the last of the fill after printf.c. This needs
        // printf.c's records to end short of a page boundary; otherwise the byte would belong to
        // its last record.
        b[lib.offsets[1] - 1] = '\x55';
        return std::to_string(lib.offsets[1] - 1) +
               ": byte 0x55 in the fill after module printf.c, not 0";
    });
    planted("bytes after the dictionary", [&](std::string& b) {
        b += "junk";
        return std::to_string(lib.bytes.size()) + ": 4 bytes after the dictionary";
    });
    planted("a wrong checksum", [&](std::string& b) {
        const std::size_t theadr = lib.offsets[2];
        const std::size_t sum = theadr + 2 + static_cast<unsigned char>(b[theadr + 1]);
        const auto right = static_cast<uint8_t>(b[sum]);
        // Flipping the lowest bit makes the stored value differ from the right one, whatever that
        // is. The message gives the stored value first: 0x3A would be reported as 0x3B, not 0x3A.
        b[sum] = static_cast<char>(right ^ 0x01);
        char text[80];
        std::snprintf(text, sizeof text,
                      "record 0x80 of module streams.c has checksum 0x%02X, "
                      "not 0x%02X",
                      right ^ 0x01, right);
        return At(lib, 2) + ": " + text;
    });
    planted("no dictionary", [&](std::string& b) {
        SetWord(b, 7, 0);  // the header's block count
        // The finding points at offset 3, where the header keeps the dictionary's offset, although
        // the fault is planted in the block count at 7.
        return std::string("3: the library has no dictionary: a linker finds none of its names");
    });
    planted("a dictionary longer than the file", [&](std::string& b) {
        // One block more than the file has: with 1024 bytes from the dictionary to the end, 1024 /
        // 512 + 1 = 3.
        const auto blocks = static_cast<uint16_t>((b.size() - lib.dictOffset) / 512 + 1);
        SetWord(b, 7, blocks);
        return std::to_string(lib.dictOffset) + ": the dictionary's " + std::to_string(blocks) +
               " blocks run past the end of the file";
    });
    planted("a bucket that points into the buckets", [&](std::string& b) {
        // An empty bucket is taken so that the buckets in use keep pointing at their entries.
        const std::size_t bucket = b.substr(lib.dictOffset, 37).find('\0');
        // A bucket holds half an offset, so 5 means byte 10 of the block, inside the 37 bytes of
        // buckets where no entry can be.
        b[lib.dictOffset + bucket] = 5;
        return std::to_string(lib.dictOffset + bucket) + ": dictionary bucket " +
               std::to_string(bucket) + " of block 0 points into the block's buckets";
    });
    planted("many wrong checksums, counted", [&](std::string& b) {
        std::size_t count = 0;
        // Stops at `ends`, where the records end, and not at the next module's offset, so that the
        // fill is not read as records.
        for (std::size_t at = lib.offsets[0]; at < lib.ends[0];) {
            // A record is a type byte, a two-byte length with the low byte first, and as many
            // bytes as the length says, the last being the checksum. Length bytes 0x0B 0x00 give
            // 11, so the next record is at + 14 and the checksum at + 13.
            const std::size_t next = at + 3 +
                                     (static_cast<unsigned char>(b[at + 1]) |
                                      static_cast<unsigned char>(b[at + 2]) << 8);
            b[next - 1] = static_cast<char>(b[next - 1] ^ 0x80);
            ++count;
            at = next;
        }
        // The wrong checksums of one module are told in a single line with their count, placed at
        // the first of them, here the module's own start.
        return At(lib, 0) + ": " + std::to_string(count) +
               " records of module printf.c have a wrong checksum, the first here";
    });
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Lines(c.bytes);
        // The line need only be among the findings, since one planted fault may lead to others as
        // well.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << c.what << ": no line " << c.line << " in " << testing::PrintToString(lines);
    }
}

TEST_F(BatchCheck, AModuleOffItsPage) {
    // streams.c moved back to the end of putc.c's records.
    std::string b = lib.bytes;
    const std::string moved = b.substr(lib.offsets[2], lib.ends[2] - lib.offsets[2]);
    // The replacement is as long as what it replaces, so main.c and the dictionary stay in place.
    // If putc.c ended at 170, streams.c ran from 176 to 200 and main.c began at 208, the 38 bytes
    // would become 24 of streams.c and 14 zeros. putc.c must not end on a page boundary, or the
    // moved module would still begin on a page.
    b.replace(lib.ends[1], lib.offsets[3] - lib.ends[1],
              moved + std::string(lib.offsets[3] - lib.ends[1] - moved.size(), '\0'));
    const std::vector<std::string> lines = Lines(b);
    const std::string want =
        std::to_string(lib.ends[1]) + ": module streams.c does not begin on a page (page size 16)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
        << testing::PrintToString(lines);
}

}  // namespace
