// Runs the library scan in-process on bytes written to a file, set up as
// start-up would leave it before ScanLibrary, and reads the catalogue back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Options of a scan: the letters E and D.
inline constexpr unsigned kExterns = 1;
inline constexpr unsigned kTrace = 2;

struct ScanRun {
    int exitCode = -1;  // -1: the scan returned
    std::string out;    // standard output during the scan
};

// `capacity` is objMax (0: from the length as start-up sizes it); the
// `failAllocAt`-th catalogue allocation fails; `input` is standard input for
// the Ignore-or-Exit question.
ScanRun Scan(const std::string& bytes, unsigned options = 0, const std::string& input = "",
             uint32_t capacity = 0, uint32_t failAllocAt = 0);

// Standard input from now on: the given bytes, then end of input.
void FeedStdin(const std::string& text);

std::vector<std::string> Publics(uint16_t module);
std::vector<std::string> Externs(uint16_t module);
// The trace lines "%08lX %02X %04X" of the records at the given places.
struct Traced {
    uint32_t pos;
    uint8_t type;
    uint16_t length;
};
std::string TraceOf(const std::vector<Traced>& records);

// Names the cases of a parameter table by their `label`.
struct ByLabel {
    template <class P>
    std::string operator()(const testing::TestParamInfo<P>& p) const {
        return p.param.label;
    }
};
