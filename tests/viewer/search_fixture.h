// Fixtures for the search, export and report tests: a catalogue set up by
// hand, small OMF libraries built byte by byte, and a current directory that
// is put back when the test ends.
#pragma once

#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "lines/linelist.h"
#include "pc/scripted.h"
#include "pc/text/codepage.h"
#include "scan/catalog.h"
#include "scan/scanner.h"

struct ModuleSpec {
    std::string name;
    uint32_t offset = 0;
    std::vector<std::string> publics;  // empty: the "No PUBLIC names" entry
};

// Fills obj, objCount, pubTotal and objEnd from the module descriptions and builds the
// line list, all publics unfolded when `unfold` is set.
inline void SetCatalogue(const std::vector<ModuleSpec>& modules, uint32_t end, bool unfold) {
    static std::deque<std::string> texts;
    static std::deque<OBJ> records;
    static std::deque<std::vector<const char*>> lists;
    static std::vector<OBJ*> table;
    table.clear();
    pubTotal = 0;
    for (const ModuleSpec& module : modules) {
        std::vector<const char*>& list = lists.emplace_back();
        for (const std::string& p : module.publics) list.push_back(texts.emplace_back(p).c_str());
        if (list.empty()) list.push_back("No PUBLIC names");
        OBJ& o = records.emplace_back();
        o.offset = module.offset;
        o.name = texts.emplace_back(module.name).c_str();
        o.pubCount = static_cast<uint16_t>(list.size());
        o.pubList = list.data();
        pubTotal = static_cast<uint16_t>(pubTotal + o.pubCount);
        table.push_back(&o);
    }
    obj = table.data();
    objCount = static_cast<uint16_t>(modules.size());
    objEnd = end;
    allPublics = unfold ? 1 : 0;
    BuildLines();
}

// One OMF record: type, length, body, checksum.
inline std::string Record(uint8_t type, const std::string& body) {
    const auto length = static_cast<uint16_t>(body.size() + 1);
    std::string r;
    r += static_cast<char>(type);
    r += static_cast<char>(length & 0xFF);
    r += static_cast<char>(length >> 8);
    r += body;
    uint8_t sum = 0;
    for (char c : r) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    r += static_cast<char>(-sum);
    return r;
}

inline std::string OmfName(const std::string& name) {
    return static_cast<char>(name.size()) + name;
}

// A module: THEADR, one PUBDEF per public name, `dataBytes` of LEDATA in
// records of at most 60000 bytes, and a MODEND.
inline std::string OmfModule(const std::string& name, const std::vector<std::string>& publics,
                             uint32_t dataBytes = 0) {
    std::string m = Record(0x80, OmfName(name));
    for (const std::string& p : publics)
        m += Record(0x90, std::string("\0\1", 2) + OmfName(p) + std::string("\0\0\0", 3));
    for (uint32_t left = dataBytes; left > 0;) {
        const uint32_t chunk = left < 60000 ? left : 60000;
        std::string body("\1\0\0", 3);
        for (uint32_t i = 0; i < chunk; ++i) body += static_cast<char>('a' + i % 26);
        m += Record(0xA0, body);
        left -= chunk;
    }
    return m + Record(0x8A, std::string(1, '\0'));
}

// A library of page size 16: header, the modules each starting on a page,
// zero fill, end record. The descriptions get each module's offset; the result's
// objEnd is the first byte after the last MODEND.
struct Library {
    std::string bytes;
    std::vector<ModuleSpec> modules;
    uint32_t objEnd = 0;
};

inline Library MakeLibrary(std::vector<ModuleSpec> modules,
                           const std::vector<uint32_t>& dataBytes = {}) {
    Library lib;
    lib.bytes = Record(0xF0, std::string(12, '\0'));  // 16 bytes: page size 16
    for (std::size_t i = 0; i < modules.size(); ++i) {
        modules[i].offset = static_cast<uint32_t>(lib.bytes.size());
        lib.bytes +=
            OmfModule(modules[i].name, modules[i].publics, i < dataBytes.size() ? dataBytes[i] : 0);
        lib.objEnd = static_cast<uint32_t>(lib.bytes.size());
        lib.bytes.append((16 - lib.bytes.size() % 16) % 16, '\0');
    }
    lib.bytes += Record(0xF1, std::string(12, '\0'));
    lib.modules = std::move(modules);
    return lib;
}

// The line of the error box (or question) in the middle of the screen,
// without the blanks or empty cells after it.
inline std::string ErrorBoxLine() {
    const std::string line = ScreenRow(9).substr(32, 28);
    return line.substr(0, line.find_last_not_of(std::string(" \0", 2)) + 1);
}

// Makes `dir` the current directory until the object goes.
struct InDirectory {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~InDirectory() { std::filesystem::current_path(before); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
};

// The names of the files in `dir`, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
#ifdef _WIN32
    // The names in the program's own form: each character its CP866 byte,
    // '?' where the code page has none.
    _wfinddata_t found;
    const intptr_t search = _wfindfirst((dir.wstring() + L"/*").c_str(), &found);
    for (int more = search != -1 ? 0 : -1; more == 0; more = _wfindnext(search, &found)) {
        if (std::wcscmp(found.name, L".") == 0 || std::wcscmp(found.name, L"..") == 0) continue;
        std::string name;
        for (const wchar_t* c = found.name; *c != 0; ++c) {
            const int cp866 = UnicodeToCp866(static_cast<char32_t>(*c));
            name += static_cast<char>(cp866 >= 0 ? cp866 : '?');
        }
        names.push_back(name);
    }
    if (search != -1) _findclose(search);
#else
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
#endif
    std::sort(names.begin(), names.end());
    return names;
}
