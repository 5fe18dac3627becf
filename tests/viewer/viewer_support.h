// Driving whole scripted runs of the viewer: a library written to a temporary
// file, then steps of keys or clicks, each followed by a check that runs once
// the program waits for input again, and a quit key at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/scripted.h"
#include "tests/support/run.h"
#include "tools/omf/omf_writer.h"

// Key codes the viewer's table knows.
namespace key {
inline constexpr KeyCode Esc = 0x011B, AltX = 0x2D00, F10 = 0x4400;
inline constexpr KeyCode Up = 0x4800, Down = 0x5000, PgUp = 0x4900, PgDn = 0x5100;
inline constexpr KeyCode Home = 0x4700, End = 0x4F00, CtrlHome = 0x7700, CtrlEnd = 0x7500;
inline constexpr KeyCode CtrlPgUp = 0x8400, CtrlPgDn = 0x7600, Enter = 0x1C0D;
inline constexpr KeyCode F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F5 = 0x3F00;
inline constexpr KeyCode AltF2 = 0x6900, AltF3 = 0x6A00;
}  // namespace key

// Modules "M001", "M002", ... with pubs[k] public names "Pkkk_i" each (0
// gives the placeholder) and, when given, exts[k] external names "Xkkk_i".
std::vector<omf::Module> NumberedModules(const std::vector<int>& pubs,
                                         const std::vector<int>& exts = {});
// n modules without names: a folded list of n lines.
std::vector<omf::Module> PlainModules(int n);

// Writes the library into a fresh temporary folder; returns the file's path.
std::string WriteLibrary(const std::string& folder, const std::vector<omf::Module>& modules,
                         const std::string& fileName = "test.lib");

// One thing the user does, then what the test looks at once the program asks
// for input again (the viewer back in its wait, or a popup or dialog waiting).
// Work that polls the keyboard as it goes (a long search) counts as asking.
struct Step {
    std::function<void(ScriptedMachine&)> act;
    std::function<void()> check;
};
Step Keys(std::vector<KeyCode> keys, std::function<void()> check = {});
// A left click on the cell, released shortly after (the machine needs a mouse:
// ScriptedMachine::InstallMouse before the run).
Step Click(uint16_t col, uint16_t row, std::function<void()> check = {});
// Only a check, of the state the program waits in now.
Step Check(std::function<void()> check);

// Runs the program with args on the machine FreshMachine installed, taking
// the steps in turn, then the quit key.
RunResult RunSteps(ScriptedMachine& machine, const std::vector<std::string>& args,
                   std::vector<Step> steps, KeyCode quit = key::Esc);

// A list row as its line reads: columns 2 to 78, trailing blanks dropped.
std::string ListRow(int row);
// The number pair of "Record %lu / %lu" on row 0, as "a / b".
std::string Counter();
