// Lines of whole libraries: the texts of real libraries under all-publics and
// all-externals against a separate reading of their records, and the size
// limit through the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "tests/support/run.h"
#include "tests/support/state.h"

namespace {

// A library as read here, record by record, apart from the scanner.
struct RefModule {
    std::string name;
    uint32_t offset = 0;
    uint32_t end = 0;  // first byte after its MODEND
    std::vector<std::string> pubs, exts;
};

struct Reader {
    const std::string& b;
    size_t at;
    // Past the end of the data it returns 0 and stays where it is.
    uint8_t U8() { return at < b.size() ? static_cast<uint8_t>(b[at++]) : 0; }
    uint16_t U16() {
        // Read in a statement of its own because the low byte comes first and operands of | have
        // no fixed order.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint16_t Index() {
        const uint16_t v = U8();
        // A set top bit marks a two-byte index with the high part first: 0x81 0x05 gives 0x105.
        return v & 0x80 ? static_cast<uint16_t>((v & 0x7F) << 8 | U8()) : v;
    }
    std::string Name() {
        const uint8_t len = U8();
        std::string s = b.substr(at, len);
        // Moves past the full length even though 64 characters at most are kept; otherwise the
        // next field would be read from the middle of the name.
        at += len;
        return s.substr(0, 64);
    }
};

std::vector<RefModule> ReadLibrary(const std::string& bytes) {
    std::vector<RefModule> modules;
    RefModule current;
    bool open = false;
    uint32_t page = 1;  // a plain object file has no pages
    size_t pos = 0;
    // A record starts with a type byte and a 16-bit length that counts the body and its checksum
    // but not these three bytes.
    while (pos + 3 <= bytes.size()) {
        Reader r{bytes, pos};
        const uint8_t type = r.U8();
        const uint16_t length = r.U16();
        const size_t bodyEnd = pos + 3 + length - 1;  // the checksum's place
        size_t next = pos + 3 + length;
        // This record ends the modules; what follows it in a library is not object records.
        if (type == 0xF1) break;
        if (type == 0xF0) {
            // The library header fills exactly one page, so its total size is the page size:
            // length 13 gives 16.
            page = length + 3;
        } else if (type == 0x80) {
            current = RefModule{r.Name(), static_cast<uint32_t>(pos), 0, {}, {}};
            open = true;
        } else if ((type == 0x90 || type == 0x91) && open) {
            r.Index();
            if (r.Index() == 0) r.U16();  // segment 0: a frame number follows
            while (r.at < bodyEnd) {
                current.pubs.push_back(r.Name());
                // Type 0x91 carries a 32-bit offset, 0x90 a 16-bit one. The type index after it is
                // read just to reach the next name.
                r.at += type == 0x91 ? 4 : 2;  // the public's offset
                r.Index();
            }
        } else if (type == 0x8C && open) {
            while (r.at < bodyEnd) {
                current.exts.push_back(r.Name());
                r.Index();
            }
        } else if ((type == 0x8A || type == 0x8B) && open) {
            // Taken before the rounding below, so the last module's size leaves out its padding.
            current.end = static_cast<uint32_t>(next);
            // An empty list still gets one line with this text, so the expected line count
            // includes it.
            if (current.pubs.empty()) current.pubs.push_back("No PUBLIC names");
            if (current.exts.empty()) current.exts.push_back("No EXTERN names");
            modules.push_back(current);
            open = false;
            // Modules start on page boundaries: with pages of 16, 100 becomes 115 / 16 * 16 = 112.
            // A page of 1 changes nothing.
            next = (next + page - 1) / page * page;
        }
        pos = next;
    }
    return modules;
}

std::string PublicShown(const std::string& name) {
    if (name.empty() || name[0] != '@') return name;
    // The part up to the second '@' is dropped, so "@Foo@Bar" is shown as "Bar". With a single '@'
    // the name stays whole.
    const size_t second = name.find('@', 1);
    return second == std::string::npos ? name : name.substr(second + 1);
}

std::string ModuleText(const std::vector<RefModule>& mods, size_t m, bool detail) {
    if (!detail) return mods[m].name;
    // A module reaches to the start of the next one, padding included, and the last to its own
    // end. The size is shown in 16 bits: 70000 appears as 4464.
    const uint32_t end = m + 1 < mods.size() ? mods[m + 1].offset : mods[m].end;
    char text[120];
    std::snprintf(text, sizeof text, "%-32s %5u", mods[m].name.c_str(),
                  static_cast<unsigned>((end - mods[m].offset) & 0xFFFF));
    return text;
}

// Every line the tree shows, with its names unfolded as in a build.
std::vector<std::string> ExpectedTexts(const std::vector<RefModule>& mods, bool externs,
                                       bool detail) {
    std::vector<std::string> texts;
    for (size_t m = 0; m < mods.size(); ++m) {
        texts.push_back(ModuleText(mods, m, detail));
        const auto& names = externs ? mods[m].exts : mods[m].pubs;
        for (size_t i = 0; i < names.size(); ++i) {
            // The bytes are line-drawing characters: a branch for names with another below, a
            // corner for the last one.
            std::string line = i + 1 < names.size() ? " \xC3\xC4" : " \xC0\xC4";
            line += externs ? "> " + names[i] : " " + PublicShown(names[i]);
            texts.push_back(line);
        }
    }
    return texts;
}

// Opens and scans the library as start-up does, with the option E.
void ScanWithExterns(const std::string& path) {
    // Must come first, because it resets the globals that the following lines set.
    FreshMachine();
    showExtern = 1;
    OpenLibrary(path.c_str());
    libLength = FileLength(libFile);
    // The table gets one entry per 12 bytes of library, at most 16000: 120000 bytes give 10000
    // entries.
    objMax = libLength / 12 > 16000 ? 16000 : libLength / 12;
    // The catalogue lives until the process ends, as in a run.
    static auto* tables = new std::deque<std::vector<OBJ*>>;
    obj = tables->emplace_back(objMax, nullptr).data();
    // Keeps the scanner's own output out of the test log.
    testing::internal::CaptureStdout();
    ScanLibrary();
    testing::internal::GetCapturedStdout();
}

TEST(LibraryLines, TextsAgreeWithTheRecords) {
    const std::filesystem::path dir = QUOREL_SHARED_LIBS;
    std::vector<std::filesystem::path> libs;
    // Checked first because iterating over a missing directory throws; this way the test is
    // skipped.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".lib") libs.push_back(e.path());
    if (libs.empty()) GTEST_SKIP() << "no libraries in " << dir;

    for (const auto& lib : libs) {
        SCOPED_TRACE(lib.filename().string());
        const std::vector<RefModule> mods = ReadLibrary(ReadFileBytes(lib.string()));
        ASSERT_FALSE(mods.empty());
        for (bool externs : {false, true}) {
            for (bool detail : {false, true}) {
                // Scanned again for each combination, since the fresh machine also clears the view
                // flags set for the one before.
                ScanWithExterns(lib.string());
                // A different module count would make the line comparisons meaningless, so the
                // test stops here.
                ASSERT_EQ(objCount, mods.size());
                (externs ? allExterns : allPublics) = 1;
                showDetail = detail;
                BuildLines();
                const std::vector<std::string> expected = ExpectedTexts(mods, externs, detail);
                ASSERT_EQ(lineCount, expected.size()) << (externs ? "externals" : "publics");
                for (uint32_t n = 1; n <= lineCount; ++n) {
                    FormatLine(n);
                    // Line numbers start at 1, the expected texts at 0.
                    ASSERT_EQ(textBuf, expected[n - 1]) << "line " << n;
                }
            }
        }
    }
}

// A library of 4096 modules with two public names each: 12288 module and
// public lines, one more than the list takes.
std::string RecordBytes(uint8_t type, const std::string& body) {
    std::string r(1, static_cast<char>(type));
    // The length includes the checksum byte: a body of 12 gives length 13 and a record of 16
    // bytes.
    const size_t length = body.size() + 1;
    r += static_cast<char>(length & 0xFF);
    r += static_cast<char>(length >> 8);
    r += body;
    uint8_t sum = 0;
    for (unsigned char c : r) sum = static_cast<uint8_t>(sum + c);
    // The checksum makes the bytes of the record add up to 0 modulo 256: a sum of 0xF0 gets 0x10.
    return r + static_cast<char>(-sum);
}

std::string NameField(const std::string& s) {
    return static_cast<char>(s.size()) + s;
}

std::string FullLibrary() {
    std::string bytes = RecordBytes(0xF0, std::string(12, '\0'));  // page size 16
    for (int m = 0; m < 4096; ++m) {
        const std::string id = std::to_string(m);
        // The explicit length is needed because the literal starts with a zero byte, at which a
        // plain C string would end.
        std::string pub("\0\x01", 2);  // group 0, segment 1
        // The three zero bytes are the 16-bit offset and the type index.
        pub += NameField("_a" + id) + std::string(3, '\0');
        pub += NameField("_b" + id) + std::string(3, '\0');
        bytes += RecordBytes(0x80, NameField("m" + id + ".c"));
        bytes += RecordBytes(0x90, pub);
        bytes += RecordBytes(0x8A, std::string(1, '\0'));
        // Pads the module to the next page, as ReadLibrary and the scanner expect: 50 bytes become
        // 64.
        bytes.resize((bytes.size() + 15) / 16 * 16, '\0');
    }
    return bytes + RecordBytes(0xF1, std::string(12, '\0'));
}

TEST(LibraryLines, TooManyLinesEndsTheProgram) {
    const std::string dir = TempDir("lines-full");
    const std::string path = dir + "/full.lib";
    WriteFileBytes(path, FullLibrary());
    // Run as a separate process, because reaching the limit ends the program and would take the
    // test runner with it.
    const RunResult run = RunBinary({path}, "", dir);
    EXPECT_EQ(run.out, "Please wait...\nToo many lines for view\n");
    EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
