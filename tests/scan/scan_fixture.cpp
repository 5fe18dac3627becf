#include "tests/scan/scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/startup.h"
#include "pc/pc.h"
#include "pc/scripted.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "tests/support/run.h"
#include "tests/support/state.h"

void FeedStdin(const std::string& text) {
    // A file of its own each time: the last one is still open as standard
    // input, and Windows empties no folder that holds an open file.
    static const std::string dir = TempDir("stdin");
    static int fed = 0;
    const std::string path = dir + "/answers" + std::to_string(++fed);
    WriteFileBytes(path, text);
    if (std::freopen(path.c_str(), "rb", stdin) == nullptr) ADD_FAILURE() << "no stdin";
}

ScanRun Scan(const std::string& bytes, unsigned options, const std::string& input,
             uint32_t capacity, uint32_t failAllocAt) {
    // The module table of a scan before in the same case goes: a case may
    // scan twice, and the fresh state forgets the table without freeing it.
    static OBJ** madeHere = nullptr;
    if (obj != nullptr && obj == madeHere) FarFree(obj);
    ScriptedMachine& machine = FreshMachine();
    const std::string path = TempDir("scan") + "/test.lib";
    WriteFileBytes(path, bytes);
    FeedStdin(input);
    OpenLibrary(path.c_str());
    libLength = FileLength(libFile);
    objMax = capacity != 0 ? capacity : std::min<uint32_t>(libLength / 12, 16000);
    obj = static_cast<OBJ**>(FarMalloc(objMax * static_cast<uint32_t>(sizeof(OBJ*))));
    madeHere = obj;
    showExtern = (options & kExterns) != 0;
    debugTrace = (options & kTrace) != 0;
    machine.failAllocAt = failAllocAt;
    ScanRun run;
    testing::internal::CaptureStdout();
    try {
        ScanLibrary();
    } catch (const ProgramEnded& end) {
        run.exitCode = end.code;
    }
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

std::vector<std::string> Publics(uint16_t module) {
    const OBJ& o = *obj[module];
    return std::vector<std::string>(o.pubList, o.pubList + o.pubCount);
}

std::vector<std::string> Externs(uint16_t module) {
    const OBJ& o = *obj[module];
    // A null list means no extern names were stored, so it must not be used as a range.
    if (o.extList == nullptr) return {};
    return std::vector<std::string>(o.extList, o.extList + o.extCount);
}

std::string TraceOf(const std::vector<Traced>& records) {
    std::string out;
    char line[32];
    for (const auto& r : records) {
        std::snprintf(line, sizeof line, "%08X %02X %04X\n", r.pos, r.type, r.length);
        out += line;
    }
    return out;
}
