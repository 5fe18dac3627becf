// Driving whole scripted runs of the viewer: a library written to a temporary
// file, then steps of keys or clicks, each followed by a check that runs once
// the program waits for input again, and a quit key at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/keys/keys.h"
#include "pc/scripted.h"
#include "tests/support/run.h"
#include "tools/omf/omf_writer.h"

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
                   std::vector<Step> steps, KeyCode quit = kKeyEsc);

// A list row as its line reads: columns 2 to 78, trailing blanks dropped.
std::string ListRow(int row);
// The number pair of "Record %lu / %lu" on row 0, as "a / b".
std::string Counter();
