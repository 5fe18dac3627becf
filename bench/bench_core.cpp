// The system's code paths on the scripted machine, each measured next to a
// baseline that does the least the path could do (one plain read of the
// library, one fwrite of the report's bytes), and the ratio of the two.
// These are figures for finding where time goes, not targets: the targets
// are what a user sees, measured on the whole process by bench_pty.py.
//
//   bench_core [Google Benchmark flags]
//
// The repetitions of all benchmarks run in a random interleaved order, so
// that a burst of load on the shared machine falls on paths and baselines
// alike instead of on one benchmark's run (--benchmark_enable_random_
// interleaving=false turns that off). After the table, one line per ratio.
// Exits with 1 only when a figure could not be measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/reset.h"
#include "app/startup.h"
#include "bench/shapes.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/pc.h"
#include "pc/scripted.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "viewer/export.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {

std::string dir;  // the libraries and the report files live here
ScriptedMachine* machine = nullptr;
std::string loaded;  // path of the library whose catalogue is in memory, if any

std::string Path(const char* name) {
    return dir + "/" + name;
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    unsigned char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    return std::fclose(in) == 0;
}

// Frees the catalogue's blocks, which the program itself never frees, so
// that repeated scans do not pile up memory.
void FreeCatalogue() {
    if (obj == nullptr) return;
    FarFreeKept();
    FarFree(obj);
    obj = nullptr;
    objCount = 0;
    loaded.clear();
}

// What start-up does before the viewer: open, measure, size the table, scan.
void Scan(const std::string& path, bool externs) {
    ResetLibrary();
    ResetScanner();
    ResetCatalog();
    showExtern = externs ? 1 : 0;
    libPath = path.c_str();
    OpenLibrary(libPath);
    libLength = FileLength(libFile);
    objMax = std::min<uint32_t>(libLength / 12, 16000);
    obj = static_cast<OBJ**>(FarMalloc(objMax * static_cast<uint32_t>(sizeof(OBJ*))));
    ScanLibrary();
}

// The baseline of a scan: the file read into memory with one fread.
void BM_ReadFile(benchmark::State& state, const char* name) {
    const std::string path = Path(name);
    FILE* probe = std::fopen(path.c_str(), "rb");
    std::fseek(probe, 0, SEEK_END);
    std::vector<char> buffer(static_cast<size_t>(std::ftell(probe)));
    std::fclose(probe);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, static_cast<size_t>(size), f));
        std::fclose(f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}

// The least a scan's walk can cost: the library's image in memory (read
// before the timing) stepped through record by record, the fill between
// modules skipped as the scan does, no record handled. Not a target: with
// ReadFile it is the floor under the scan's ratio.
void BM_WalkRecords(benchmark::State& state, const char* name) {
    std::vector<unsigned char> image;
    if (!ReadWhole(Path(name), image)) {
        state.SkipWithError("cannot read the library");
        return;
    }
    const size_t size = image.size();
    for (auto _ : state) {
        size_t pos = 0;
        uint32_t records = 0;
        while (pos + 3 <= size) {
            const unsigned type = image[pos];
            const unsigned length = image[pos + 1] | (image[pos + 2] << 8);
            if (type == 0 && length == 0) {
                pos = (pos + 16) & ~size_t{15};
                continue;
            }
            ++records;
            if (type == 0xF1) break;
            pos += 3 + length;
            if ((type == 0x8A || type == 0xF0) && pos + 3 <= size &&
                (image[pos] == 0 || (image[pos + 1] | image[pos + 2]) == 0))
                pos = (pos + 15) & ~size_t{15};
        }
        benchmark::DoNotOptimize(records);
    }
}

void BM_ScanCatalogue(benchmark::State& state, const char* name, bool externs) {
    const std::string path = Path(name);
    FreeCatalogue();
    for (auto _ : state) {
        Scan(path, externs);
        std::fclose(libFile);
        libFile = nullptr;
        state.PauseTiming();
        FreeCatalogue();
        state.ResumeTiming();
    }
}

// The catalogue of the largest library, with every public unfolded: 12287
// lines, as the whole-process benchmark searches and reports them.
void LoadLines() {
    const std::string path = Path("largest.lib");
    if (loaded != path) {
        FreeCatalogue();
        Scan(path, false);  // the library stays open, as in the viewer
        loaded = path;
        libPath = loaded.c_str();  // the report is named after it, long after this call
    }
    allPublics = 1;
    allExterns = 0;
    showDetail = 0;
    showClass = 0;
    BuildLines();
    if (lineCount != 12287) {
        std::fprintf(stderr, "bench_core: the line list has %u lines, not 12287\n",
                     static_cast<unsigned>(lineCount));
        std::exit(1);
    }
}

// The report's bytes, as WriteReport writes them.
std::string ReportBytes() {
    std::string bytes;
    for (uint32_t n = 1; n <= lineCount; ++n) {
        FormatLine(n);
        bytes += textBuf;
        bytes += "\r\n";
    }
    return bytes;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::vector<unsigned char> bytes;
    if (!ReadWhole(from, bytes)) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

std::string ReportPath() {
    return Path("largest.rep");
}

// The baseline of the line paths: the report's bytes written with one fwrite;
// with `flushed`, flushed to the disk before the close as WriteReport's new
// file is before it takes the report's name (the difference is fsync's cost).
void FwriteReport(benchmark::State& state, bool flushed) {
    LoadLines();
    const std::string bytes = ReportBytes();
    const std::string path = ReportPath();
    for (auto _ : state) {
        unlink(path.c_str());
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        if (flushed) {
            std::fflush(f);
            fsync(fileno(f));
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_FwriteReport(benchmark::State& state) {
    FwriteReport(state, false);
}

void BM_FwriteFsyncReport(benchmark::State& state) {
    FwriteReport(state, true);
}

void BM_BuildLines(benchmark::State& state) {
    LoadLines();
    for (auto _ : state) {
        BuildLines();
        benchmark::ClobberMemory();
    }
}

void BM_RebuildLines(benchmark::State& state) {
    LoadLines();
    for (auto _ : state) {
        RebuildLines();
        benchmark::ClobberMemory();
    }
}

void BM_FormatEveryLine(benchmark::State& state) {
    LoadLines();
    for (auto _ : state) {
        for (uint32_t n = 1; n <= lineCount; ++n) {
            FormatLine(n);
            benchmark::DoNotOptimize(textBuf[0]);
        }
        benchmark::ClobberMemory();
    }
}

void BM_SearchNoHit(benchmark::State& state) {
    LoadLines();
    std::strcpy(searchText, "ZQZQZQ");  // no name holds a Q
    searchLength = static_cast<uint16_t>(std::strlen(searchText));
    machine->ticksPerPoll = 0;  // no key arrives during the search itself
    for (auto _ : state) {
        topLine = 1;
        cursorRow = 2;
        // The key that dismisses "Not found".
        machine->At(machine->ticks + 1, [](ScriptedMachine& m) { m.keys.push_back(0x1C0D); });
        SearchLines(1);
        if (topLine != 1) state.SkipWithError("the search found a line");
    }
}

void BM_WriteReport(benchmark::State& state) {
    LoadLines();
    const std::string path = ReportPath();
    for (auto _ : state) {
        unlink(path.c_str());
        WriteReport();
    }
    unlink(path.c_str());
}

// Keeps each run's real time per iteration (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") seconds[name] = t;
            } else if (seconds.count(name) == 0) {
                seconds[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool PrintRatio(const RatioReporter& rep, const char* label, const std::string& path,
                const std::string& base) {
    const auto p = rep.seconds.find(path), b = rep.seconds.find(base);
    if (p == rep.seconds.end() || b == rep.seconds.end()) {
        std::printf("%-44s not measured\n", label);
        return false;
    }
    std::printf("%-44s %9.1f us / %9.1f us  ratio %.2f\n", label, p->second * 1e6, b->second * 1e6,
                p->second / b->second);
    return true;
}

// The floor of a scan as a ratio to the read: (read + walk) / read.
void PrintFloor(const RatioReporter& rep, const char* label, const std::string& read,
                const std::string& walk) {
    const auto r = rep.seconds.find(read), w = rep.seconds.find(walk);
    if (r == rep.seconds.end() || w == rep.seconds.end()) return;
    std::printf("%-44s read %7.1f us + walk %7.1f us  floor ratio %.2f\n", label, r->second * 1e6,
                w->second * 1e6, (r->second + w->second) / r->second);
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/quorel-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    dir = pattern;
    if (!bench::WriteLibrary(Path("real.lib"), bench::RealWorldLibrary()) ||
        !bench::WriteLibrary(Path("full.lib"), bench::FullTableLibrary()) ||
        !bench::WriteLibrary(Path("largest.lib"), bench::LargestLibrary())) {
        std::fprintf(stderr, "bench_core: cannot write the libraries into %s\n", dir.c_str());
        return 1;
    }
    static ScriptedMachine scripted;
    machine = &scripted;
    SetMachine(machine);
    ResetProgramState();
    // The largest of the real libraries beside the project, when it is there.
    const std::string maths = std::string(QUOREL_SHARED_LIBS) + "/maths.lib";
    const bool haveMaths = CopyFile(maths, Path("maths.lib"));
    if (!haveMaths) std::printf("%s is missing: the real library is not measured\n", maths.c_str());

    const int reps = 9;
    auto reg = [&](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(reps)
            ->DisplayAggregatesOnly(true)
            ->MinTime(0.05);
    };
    // The line paths first: their catalogue is then laid out on a heap that
    // no repeated scan has broken up, as in the program.
    reg("FwriteReport/12287", BM_FwriteReport);
    reg("FwriteFsyncReport/12287", BM_FwriteFsyncReport);
    reg("BuildLines/12287", BM_BuildLines);
    reg("RebuildLines/12287", BM_RebuildLines);
    reg("FormatLine/12287", BM_FormatEveryLine);
    reg("SearchLines/12287/nohit", BM_SearchNoHit);
    reg("WriteReport/12287", BM_WriteReport);
    reg("ReadFile/real", [](benchmark::State& s) { BM_ReadFile(s, "real.lib"); });
    reg("ScanCatalogue/real/e", [](benchmark::State& s) { BM_ScanCatalogue(s, "real.lib", true); });
    reg("ScanCatalogue/real", [](benchmark::State& s) { BM_ScanCatalogue(s, "real.lib", false); });
    reg("WalkRecords/real", [](benchmark::State& s) { BM_WalkRecords(s, "real.lib"); });
    if (haveMaths) {
        reg("ReadFile/maths", [](benchmark::State& s) { BM_ReadFile(s, "maths.lib"); });
        reg("ScanCatalogue/maths/e",
            [](benchmark::State& s) { BM_ScanCatalogue(s, "maths.lib", true); });
    }
    reg("ReadFile/full", [](benchmark::State& s) { BM_ReadFile(s, "full.lib"); });
    reg("ScanCatalogue/full/e", [](benchmark::State& s) { BM_ScanCatalogue(s, "full.lib", true); });
    reg("WalkRecords/full", [](benchmark::State& s) { BM_WalkRecords(s, "full.lib"); });
    reg("ReadFile/largest", [](benchmark::State& s) { BM_ReadFile(s, "largest.lib"); });
    reg("ScanCatalogue/largest/e",
        [](benchmark::State& s) { BM_ScanCatalogue(s, "largest.lib", true); });

    // Interleaving first, so that a flag given on the command line wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeCatalogue();
    if (libFile != nullptr) std::fclose(libFile);
    libFile = nullptr;

    std::printf("\nFigures (median real time per iteration, path / baseline; no targets):\n");
    bool all = true;
    all &= PrintRatio(reporter, "scan+catalogue /e, 1200 modules vs fread", "ScanCatalogue/real/e",
                      "ReadFile/real");
    all &= PrintRatio(reporter, "scan+catalogue, 1200 modules vs fread", "ScanCatalogue/real",
                      "ReadFile/real");
    all &= PrintRatio(reporter, "scan+catalogue /e, 16000 modules vs fread", "ScanCatalogue/full/e",
                      "ReadFile/full");
    all &= PrintRatio(reporter, "scan+catalogue /e, largest.lib vs fread",
                      "ScanCatalogue/largest/e", "ReadFile/largest");
    for (const char* path : {"BuildLines/12287", "RebuildLines/12287", "FormatLine/12287",
                             "SearchLines/12287/nohit", "WriteReport/12287"}) {
        const std::string label = std::string(path) + " vs fwrite";
        all &= PrintRatio(reporter, label.c_str(), path, "FwriteReport/12287");
    }
    all &= PrintRatio(reporter, "fwrite+fsync of the report vs fwrite", "FwriteFsyncReport/12287",
                      "FwriteReport/12287");
    all &= PrintRatio(reporter, "WriteReport/12287 vs fwrite+fsync", "WriteReport/12287",
                      "FwriteFsyncReport/12287");
    std::printf(
        "\nThe floor under the scan's ratio (no target): one read, then the\n"
        "records stepped through in memory with nothing stored:\n");
    PrintFloor(reporter, "1200 modules", "ReadFile/real", "WalkRecords/real");
    PrintFloor(reporter, "16000 modules", "ReadFile/full", "WalkRecords/full");
    if (haveMaths) {
        std::printf("\nA real library, for comparison (no target):\n");
        all &= PrintRatio(reporter, "scan+catalogue /e, maths.lib vs fread",
                          "ScanCatalogue/maths/e", "ReadFile/maths");
    }

    for (const char* name : {"real.lib", "full.lib", "largest.lib", "largest.rep", "maths.lib"})
        unlink(Path(name).c_str());
    rmdir(dir.c_str());
    return all ? 0 : 1;
}
