// Test names for the cases of a parameterised test, readable and the same on
// every build (CTest lists each case under its name).
#pragma once

#include <string>

// `text` as a name: each run of letters and digits starts with a capital,
// everything else is dropped ("100 lines: Ctrl+End" gives 100LinesCtrlEnd).
std::string CaseName(const std::string& text);
