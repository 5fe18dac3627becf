// Damaged libraries through the whole program: each one either ends with its
// fatal message and exit code 1, or reaches the viewer (quit with Esc, exit
// code 0) with the modules that survive the damage; nothing is written next
// to the library and its bytes stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "scan/catalog.h"
#include "scan/scanner.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tools/omf/omf_writer.h"

namespace {

using namespace omf;

struct Damaged {
    const char* label;
    std::string bytes;
    std::string options;             // argument 2, empty for none
    int exitCode;                    // 1: fatal before the viewer; 0: quit from the viewer
    std::string out;                 // standard output, exactly
    std::vector<std::string> names;  // the catalogued modules
};

const std::string kWait = "Please wait...\n";
const std::string kNoTable = "No memory for (OBJ *)obj\n";

// A small well-formed module.
std::string Whole(const std::string& name) {
    return Theadr(name) + Pubdef({{"_P"}}) + Modend();
}

// A well-formed library of two modules.
const Library kTwo = BuildLibrary({{"ONE", {"_one"}, {"_x"}}, {"TWO", {"_two"}, {}}}, 16);

// The module followed by its zero fill up to the next multiple of 16.
std::string Aligned(std::string bytes) {
    PadTo(bytes, 16);
    return bytes;
}

std::vector<Damaged> Cases() {
    const std::string one = ModuleBytes({"ONE", {"_one"}, {"_x"}});
    const std::string theadrTwo = Theadr("TWO");
    const std::string pub = Pubdef({{"_p"}});
    // The module name that a length byte of 8 with only "AB" left in its
    // record reads: "AB" and the first bytes of the PUBDEF after it, up to a
    // zero byte among them.
    const std::string spilled = ("AB" + pub.substr(0, 6)).c_str();
    return {
        {"empty", "", "", 1, kNoTable, {}},
        {"elevenBytes", one.substr(0, 11), "/ed", 1, kNoTable, {}},
        // A record whose length runs past the end of the file ends the scan.
        {"lengthPastEnd", one + RawRecord(kTheadr, 0x0400, Name("LOST")), "", 0, kWait, {"ONE"}},
        {"lengthFFFF",
         one + RawRecord(kComent, 0xFFFF, std::string(2, 0x00)) + Whole("LATE"),
         "",
         0,
         kWait,
         {"ONE"}},
        {"pubdefFFFF",
         one + Theadr("BIG") + RawRecord(kPubdef, 0xFFFF, Index(0) + Index(1) + Name("_q")) +
             Whole("LATE"),
         "/e",
         0,
         kWait,
         {"ONE"}},
        {"theadrFFFF", RawRecord(kTheadr, 0xFFFF, Name("BIG")) + Whole("AFTER"), "", 0, kWait, {}},
        // The name's length byte claims more than its record holds: the name
        // takes bytes of the next records, the scan keeps to the record length.
        {"nameRunsPastRecord",
         RawRecord(kTheadr, 3,
                   "\x08"
                   "AB") +
             pub + Modend(),
         "",
         0,
         kWait,
         {spilled}},
        {"nameRunsPastFile",
         Whole("ONE") + RawRecord(kTheadr, 3,
                                  "\xC8"
                                  "AB"),
         "",
         0,
         kWait,
         {"ONE"}},
        {"theadrWithoutModend", Theadr("OPEN") + Pubdef({{"_p"}}), "", 0, kWait, {}},
        {"theadrThenTheadr",
         Theadr("DROPPED") + Pubdef({{"_d"}}) + Whole("KEPT"),
         "",
         0,
         kWait,
         {"KEPT"}},
        // With /e the dropped module's external names are lost with it: the
        // leak check lets them pass as catalogue blocks, as it does the kept
        // ones.
        {"theadrThenTheadrExterns",
         Theadr("DROPPED") + Extdef({"_gone", "_lost"}) + Theadr("KEPT") + Extdef({"_k"}) +
             Pubdef({{"_P"}}) + Modend(),
         "/e",
         0,
         kWait,
         {"KEPT"}},
        {"modendWithoutTheadr",
         Whole("ONE") + Modend() + Pubdef({{"_p"}}) + Modend32() + Whole("TWO"),
         "",
         0,
         kWait,
         {"ONE", "TWO"}},
        {"only8BEnds",
         Theadr("A") + Pubdef({{"_a"}}) + Modend32() + Theadr("B") + Pubdef({{"_b"}}) + Modend32(),
         "/e",
         0,
         kWait,
         {"A", "B"}},
        {"pubdef32FFFF",
         one + Theadr("BIG") +
             RawRecord(kPubdef32, 0xFFFF, Index(0) + Index(1) + Name("_q") + Dword(0x10000)) +
             Whole("LATE"),
         "/e",
         0,
         kWait,
         {"ONE"}},
        // A library header too short for its dictionary offset: the offset is
        // read from the bytes after it, the module right behind is found.
        {"shortHeader",
         RawRecord(kLibHeader, 2, std::string("\x01\x00", 2)) + Whole("ONE"),
         "",
         0,
         kWait,
         {"ONE"}},
        {"shortHeaderAtEnd",
         Aligned(Whole("ONE")) + RawRecord(kLibHeader, 1, "\x01"),
         "",
         0,
         kWait,
         {"ONE"}},
        // Cut short inside a record header, a name and a PUBDEF.
        {"cutInHeader", Aligned(one) + theadrTwo.substr(0, 2), "", 0, kWait, {"ONE"}},
        {"cutInName", Aligned(one) + theadrTwo.substr(0, 5), "", 0, kWait, {"ONE"}},
        {"cutInPubdef",
         Aligned(one) + theadrTwo + Pubdef({{"_two"}, {"_three"}}).substr(0, 9),
         "/ed",
         0,
         kWait,
         {"ONE"}},
        // Records after the library end record are never read.
        {"recordsAfterEnd", kTwo.bytes + Whole("GHOST"), "", 0, kWait, {"ONE", "TWO"}},
    };
}

class DamagedLibrary : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedLibrary, EndsWithItsMessageOrTheViewerAndWritesNothing) {
    const Damaged& c = GetParam();
    const std::string dir = TempDir(std::string("damaged-") + c.label);
    const std::string path = dir + "/DAMAGED.LIB";
    WriteFileBytes(path, c.bytes);

    // Once the viewer waits for its first key, note the catalogue and quit
    // with Esc (the table is released when the viewer ends).
    ScriptedMachine& m = FreshMachine();
    std::vector<std::string> names;
    bool viewerReached = false;
    m.At(1, [&](ScriptedMachine& machine) {
        viewerReached = true;
        for (uint16_t i = 0; i < objCount; ++i) names.emplace_back(obj[i]->name);
        machine.keys.push_back(kKeyEsc);
    });
    std::vector<std::string> args{path};
    if (!c.options.empty()) args.push_back(c.options);
    const RunResult r = RunInProcess(args);

    // With the option D every record has a trace line after the expected text.
    if (c.options.find('d') == std::string::npos)
        EXPECT_EQ(r.out, c.out);
    else
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(viewerReached, c.exitCode == 0);
    EXPECT_EQ(names, c.names);

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"DAMAGED.LIB"});
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Robustness, DamagedLibrary, testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
