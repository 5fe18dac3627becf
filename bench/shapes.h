// The libraries the benchmarks run on, made with the project's OMF writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/omf/omf_writer.h"
#include "tools/omf/recipe.h"

namespace bench {

// A library of the size a large real one has: 1200 modules with 1600 public
// and 5000 external names in all (one or two publics, four or five externals
// a module; externals drawn from a shared pool, as real modules share them).
inline omf::Library RealWorldLibrary() {
    std::vector<omf::Module> modules(1200);
    char text[64];
    unsigned pub = 0;
    for (unsigned i = 0; i < modules.size(); ++i) {
        omf::Module& m = modules[i];
        std::snprintf(text, sizeof text, "C:\\SRC\\CLIB\\MOD%04u.C", i);
        m.name = text;
        const unsigned publics = i % 3 == 0 ? 2 : 1;
        for (unsigned k = 0; k < publics; ++k) {
            std::snprintf(text, sizeof text, "_clib_function_%05u", pub++);
            m.publics.push_back(text);
        }
        const unsigned externs = i % 6 == 0 ? 5 : 4;
        for (unsigned k = 0; k < externs; ++k) {
            std::snprintf(text, sizeof text, "__external_helper_%04u", (i * 7 + k * 131) % 2000);
            m.externs.push_back(text);
        }
    }
    return omf::BuildLibrary(modules, 16);
}

// The full module table: 16000 modules of one public and two externals.
inline omf::Library FullTableLibrary() {
    return omf::BuildLibrary(omf::GeneratedModules(16000, 1, 2), 64);
}

// The largest library the viewer opens and shows in full: 1117 modules of
// 10 publics and 10 externals, so that with every public unfolded, and with
// /e every external, the list holds 1117 * 11 = 12287 lines, one short of
// the line list's 12288 entries. Every name has the 64 characters a name
// keeps, drawn at random from the characters of real names, so that each row
// of one page differs from the row below it in nearly every column.
// No name holds a Q, so a search for "ZQZQZQ" finds nothing, though nearly
// every line holds its first character.
inline omf::Library LargestLibrary() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPRSTUVWXYZabcdefghijklmnoprstuvwxyz0123456789_@$";
    uint32_t seed = 12345;
    auto name = [&](const char* head, unsigned n) {
        char text[80];
        std::snprintf(text, sizeof text, "%s%05u", head, n);
        std::string s = text;
        while (s.size() < 64) {
            seed = seed * 1103515245u + 12345u;
            s += kChars[(seed >> 16) % (sizeof kChars - 1)];
        }
        return s;
    };
    std::vector<omf::Module> modules(1117);
    unsigned pub = 0, ext = 0;
    for (unsigned i = 0; i < modules.size(); ++i) {
        omf::Module& m = modules[i];
        m.name = name("C:\\SRC\\M", i);
        for (unsigned k = 0; k < 10; ++k) m.publics.push_back(name("_p", pub++));
        for (unsigned k = 0; k < 10; ++k) m.externs.push_back(name("_x", ext++));
    }
    return omf::BuildLibrary(modules, 64);
}

// A library with many names, for the batch forms' memory: 4000 modules of
// 100 public and 30 external names, 520,000 names in all (the catalogue
// would hold them all; the batch forms hold one module's at a time).
inline omf::Library ManyNamesLibrary() {
    return omf::BuildLibrary(omf::GeneratedModules(4000, 100, 30, "NAMES"), 512);
}

inline bool WriteLibrary(const std::string& path, const omf::Library& lib) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(lib.bytes.data(), 1, lib.bytes.size(), f) == lib.bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace bench
