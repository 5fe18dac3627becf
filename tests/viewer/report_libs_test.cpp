// The libraries of a real librarian, and ones of the 32-bit record forms: the
// report with every public unfolded names each module and public of the
// file, and the export of each module is exactly the bytes of its extent. The
// expected lists come from a walk of the records written here, apart from the
// program's scanner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "lines/linelist.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "tests/support/run.h"
#include "tests/support/state.h"
#include "tests/viewer/search_fixture.h"
#include "tools/omf/omf_writer.h"
#include "viewer/export.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

struct Module {
    std::string name;
    uint32_t offset = 0;
    uint32_t modendEnd = 0;
    std::vector<std::string> publics;
};

unsigned Byte(const std::string& d, std::size_t at) {
    return at < d.size() ? static_cast<uint8_t>(d[at]) : 0u;
}
unsigned Word(const std::string& d, std::size_t at) {
    return Byte(d, at) | Byte(d, at + 1) << 8;
}

std::string Name(const std::string& d, std::size_t& at) {
    const unsigned length = Byte(d, at);
    std::string name = d.substr(at + 1, std::min(length, 64u));
    at += 1 + length;
    return name;
}

void Index(const std::string& d, std::size_t& at) {
    at += (Byte(d, at) & 0x80) ? 2 : 1;
}

// The closed modules (THEADR to a MODEND of either form) up to the library end
// record. In a library a THEADR inside a page, while a module is open, is one
// of that module's records.
std::vector<Module> Walk(const std::string& d) {
    std::vector<Module> modules;
    Module current;
    bool open = false;
    std::size_t page = 0;
    std::size_t pos = 0;
    while (pos + 3 <= d.size()) {
        const unsigned type = Byte(d, pos), length = Word(d, pos + 1);
        if (type == 0 && length == 0) {
            pos = (pos + 16) & ~std::size_t{15};
            continue;
        }
        if (type == 0xF1) break;
        const std::size_t end = pos + 3 + length;  // the byte after the checksum
        std::size_t at = pos + 3;
        if (type == 0xF0) page = 3 + length;
        if (type == 0x80 && !(open && page != 0 && pos % page != 0)) {
            current = Module{Name(d, at), static_cast<uint32_t>(pos), 0, {}};
            open = true;
        } else if ((type == 0x90 || type == 0x91) && open) {
            Index(d, at);
            const bool frame = Byte(d, at) == 0;
            Index(d, at);
            if (frame) at += 2;
            while (at + 1 < end) {
                current.publics.push_back(Name(d, at));
                at += type == 0x91 ? 4 : 2;  // the public's offset
                Index(d, at);
            }
        } else if ((type == 0x8A || type == 0x8B) && open) {
            current.modendEnd = static_cast<uint32_t>(end);
            if (current.publics.empty()) current.publics.push_back("No PUBLIC names");
            modules.push_back(current);
            open = false;
        }
        pos = end;
        if ((type == 0x8A || type == 0x8B || type == 0xF0) &&
            (Byte(d, pos) == 0 || Word(d, pos + 1) == 0))
            pos = (pos + 15) & ~std::size_t{15};
    }
    return modules;
}

std::string ShownPublic(const std::string& name) {
    if (name.empty() || name[0] != '@') return name;
    const std::size_t second = name.find('@', 1);
    return second == std::string::npos ? name : name.substr(second + 1);
}

std::string ExpectedReport(const std::vector<Module>& modules) {
    std::string report;
    for (const Module& m : modules) {
        report += m.name + "\r\n";
        for (std::size_t i = 0; i < m.publics.size(); ++i)
            report += std::string(i + 1 < m.publics.size() ? " \xC3\xC4 " : " \xC0\xC4 ") +
                      ShownPublic(m.publics[i]) + "\r\n";
    }
    return report;
}

std::string ExportFileName(const std::string& module) {
    std::string name = module.substr(module.find_last_of(":\\/") + 1);
    std::replace(name.begin(), name.end(), '.', '_');
    return name + ".obj";
}

// Start-up's steps up to the line list, with every public unfolded.
void LoadLibrary(const char* path) {
    libPath = path;
    OpenLibrary(path);
    libLength = FileLength(libFile);
    objMax = std::min<uint32_t>(libLength / 12, 16000);
    obj = static_cast<OBJ**>(FarMalloc(objMax * sizeof(OBJ*)));
    ScanLibrary();
    allPublics = 1;
    BuildLines();
}

// The library `file`, a copy in the current directory, read as start-up
// reads it: the report with every public unfolded holds each module and
// public name of the walk, and each module's export is exactly its extent,
// which holds that one module.
void CheckReportAndExports(const std::string& file, const std::string& bytes) {
    const std::vector<Module> modules = Walk(bytes);
    ASSERT_FALSE(modules.empty());
    LoadLibrary(file.c_str());
    ASSERT_EQ(objCount, modules.size());

    WriteReport();
    const std::string report = ReadFileBytes(file.substr(0, file.find('.')) + ".rep");
    EXPECT_TRUE(report == ExpectedReport(modules)) << report;

    fs::create_directory("out");
    InDirectory out("out");
    for (uint32_t n = 1; n <= lineCount; ++n) {
        if (LineList[n - 1].code != 0) continue;
        const std::size_t m = LineList[n - 1].module;
        const uint32_t end = m + 1 < modules.size() ? modules[m + 1].offset : modules[m].modendEnd;
        topLine = n;
        cursorRow = 2;
        ExportModule();
        const std::string name = ExportFileName(modules[m].name);
        const std::string exported = ReadFileBytes(name);
        EXPECT_TRUE(exported == bytes.substr(modules[m].offset, end - modules[m].offset))
            << modules[m].name;
        EXPECT_EQ(Walk(exported).size(), 1u) << modules[m].name;
        fs::remove(name);
    }
    EXPECT_EQ(ReadFileBytes((fs::path("..") / file).string()), bytes);
    FarFree(obj);  // as quitting does; the catalogue's blocks stay
    obj = nullptr;
}

TEST(ReportLibraries, ReportAndExportsAgreeWithTheLibrary) {
    const fs::path shared(QUOREL_SHARED_LIBS);
    std::vector<std::string> files;
    if (fs::is_directory(shared))
        for (const auto& e : fs::directory_iterator(shared))
            if (e.path().extension() == ".lib") files.push_back(e.path().filename().string());
    if (files.empty()) GTEST_SKIP() << "no libraries in " << shared;
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        FreshMachine();
        const std::string dir = TempDir("libs");
        InDirectory here(dir);
        fs::copy_file(shared / file, file);
        // A copy of a read-only file is read-only too, and Windows would not
        // let the folder be emptied.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        CheckReportAndExports(file, ReadFileBytes(file));
    }
}

// Modules that end with the 32-bit MODEND and name their publics in 32-bit
// PUBDEFs, among 16-bit ones; names of 1 to 16 characters put the module
// ends at every place before a page boundary.
TEST(ReportLibraries, ModulesOfThe32BitFormsAreReportedAndExportedOneEach) {
    for (const uint16_t page : {16, 512}) {
        SCOPED_TRACE(page);
        std::vector<omf::Module> modules;
        for (int n = 1; n <= 16; ++n) {
            const std::string name(static_cast<std::size_t>(n), static_cast<char>('A' + n - 1));
            modules.push_back({name, {"_" + name}, {}, n % 4 != 0, n % 3 != 0});
        }
        FreshMachine();
        const std::string dir = TempDir("libs32");
        InDirectory here(dir);
        const std::string bytes = omf::BuildLibrary(modules, page).bytes;
        WriteFileBytes("WIDE.LIB", bytes);
        CheckReportAndExports("WIDE.LIB", bytes);
    }
}

// A module whose records hold a second THEADR before its MODEND, inside a
// page or on one: the module is reported and exported whole, or the header on
// the page begins a module of its own.
TEST(ReportLibraries, AModuleHeaderInsideAModuleIsOneOfItsRecords) {
    for (const uint16_t page : {16, 512}) {
        for (const bool onPage : {false, true}) {
            SCOPED_TRACE(std::to_string(page) + (onPage ? " on a page" : " inside a page"));
            std::string bytes = omf::LibHeader(page, 0, 1);
            bytes += omf::Theadr("mltmstub.c") + omf::Pubdef({{"_before"}});
            // A comment puts the inner header on the next page, or keeps it off one.
            const std::size_t gap = page - bytes.size() % page;
            bytes +=
                omf::Coment(0, std::string(onPage ? (gap < 6 ? gap + page : gap) - 6 : 1, 'c'));
            bytes += omf::Theadr("multimon.h") + omf::Pubdef({{"_after"}}) + omf::Modend();
            omf::PadTo(bytes, page);
            bytes += omf::Theadr("NEXT") + omf::Pubdef({{"_next"}}) + omf::Modend();
            omf::PadTo(bytes, page);
            bytes += omf::LibEnd(static_cast<uint32_t>(bytes.size()));
            const std::vector<Module> modules = Walk(bytes);
            ASSERT_EQ(modules.size(), 2u);
            EXPECT_EQ(modules[0].name, onPage ? "multimon.h" : "mltmstub.c");
            const std::vector<std::string> publics =
                onPage ? std::vector<std::string>{"_after"}
                       : std::vector<std::string>{"_before", "_after"};
            EXPECT_EQ(modules[0].publics, publics);
            FreshMachine();
            const std::string dir = TempDir("nested");
            InDirectory here(dir);
            WriteFileBytes("NESTED.LIB", bytes);
            CheckReportAndExports("NESTED.LIB", bytes);
        }
    }
}

}  // namespace
