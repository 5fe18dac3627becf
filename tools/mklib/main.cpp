// mklib: writes an OMF library from a recipe (see tools/omf/recipe.h), or a
// generated one of many modules for benchmarks.
//
//   mklib RECIPE OUTPUT
//   mklib --generate COUNT PUBLICS EXTERNS [--page SIZE] OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/omf/recipe.h"

namespace {
// Returns exit code 2, which sets a wrong command line apart from the 1 that main returns for a
// failure while working.
int Usage() {
    std::cerr << "usage: mklib RECIPE OUTPUT\n"
                 "       mklib --generate COUNT PUBLICS EXTERNS [--page SIZE] OUTPUT\n";
    return 2;
}

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened throws, which
// main reports; an empty file gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
}  // namespace

int main(int argc, char** argv) {
    try {
        omf::Recipe recipe;
        std::string output;
        if (argc == 3) {
            recipe = omf::ParseRecipe(Slurp(argv[1]));
            output = argv[2];
        } else if ((argc == 6 || argc == 8) && std::string(argv[1]) == "--generate") {
            // The command line is turned into recipe text, so both forms share one parser:
            // "--generate 500 3 2 --page 32 out.lib" becomes "page 32", a newline and "generate
            // 500 3 2". The numbers are passed on as typed.
            std::string text = std::string("generate ") + argv[2] + " " + argv[3] + " " + argv[4];
            if (argc == 8) {
                if (std::string(argv[5]) != "--page") return Usage();
                text = std::string("page ") + argv[6] + "\n" + text;
            }
            recipe = omf::ParseRecipe(text);
            output = argv[argc - 1];
        } else {
            return Usage();
        }
        const omf::Library lib = omf::BuildLibrary(recipe.modules, recipe.pageSize);
        // Offsets ascend, so checking the last module is enough. With 16-byte pages a module at
        // offset 1048576 is page 65536, which the 16-bit field stores as 0. The library is still
        // written.
        if (!lib.offsets.empty() && lib.offsets.back() / recipe.pageSize > 0xFFFF)
            std::cerr << "mklib: warning: more than 65536 pages; the dictionary's page numbers "
                         "wrap (choose a larger page size)\n";
        // Opened only after parsing and building have succeeded, so a bad recipe leaves an
        // existing output file untouched.
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(lib.bytes.data(), static_cast<std::streamsize>(lib.bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + output);
        std::printf("%s: %zu modules, %zu bytes\n", output.c_str(), recipe.modules.size(),
                    lib.bytes.size());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mklib: " << e.what() << "\n";
        return 1;
    }
}
