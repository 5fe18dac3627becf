// Writes the benchmark libraries into a directory: real.lib, full.lib,
// largest.lib, names.lib.
#include <cstdio>
#include <string>

#include "bench/shapes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_mklib DIRECTORY\n");
        return 2;
    }
    // The directory must already exist: WriteLibrary only opens files with fopen, which creates no
    // directories.
    const std::string dir = argv[1];
    // The && chain stops at the first failed write, so later libraries are not even built, while
    // files already written stay in the directory.
    const bool ok = bench::WriteLibrary(dir + "/real.lib", bench::RealWorldLibrary()) &&
                    bench::WriteLibrary(dir + "/full.lib", bench::FullTableLibrary()) &&
                    bench::WriteLibrary(dir + "/largest.lib", bench::LargestLibrary()) &&
                    bench::WriteLibrary(dir + "/names.lib", bench::ManyNamesLibrary());
    if (!ok) std::fprintf(stderr, "bench_mklib: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
