#include "tests/viewer/viewer_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

std::vector<omf::Module> NumberedModules(const std::vector<int>& pubs,
                                         const std::vector<int>& exts) {
    std::vector<omf::Module> modules;
    for (size_t k = 0; k < pubs.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "M%03zu", k + 1);
        omf::Module m;
        m.name = name;
        for (int i = 0; i < pubs[k]; ++i)
            m.publics.push_back("P" + std::string(name + 1) + "_" + std::to_string(i));
        const int e = k < exts.size() ? exts[k] : 0;
        for (int i = 0; i < e; ++i)
            m.externs.push_back("X" + std::string(name + 1) + "_" + std::to_string(i));
        modules.push_back(m);
    }
    return modules;
}

std::vector<omf::Module> PlainModules(int n) {
    return NumberedModules(std::vector<int>(static_cast<size_t>(n), 0));
}

std::string WriteLibrary(const std::string& folder, const std::vector<omf::Module>& modules,
                         const std::string& fileName) {
    const std::string path = TempDir(folder) + "/" + fileName;
    WriteFileBytes(path, omf::BuildLibrary(modules).bytes);
    return path;
}

Step Keys(std::vector<KeyCode> keys, std::function<void()> check) {
    return Step{
        [keys](ScriptedMachine& m) { m.keys.insert(m.keys.end(), keys.begin(), keys.end()); },
        std::move(check)};
}

Step Click(uint16_t col, uint16_t row, std::function<void()> check) {
    // The wait sees the button on its next mouse poll, one or two ticks on;
    // the release waits until the press has been taken as one click.
    return Step{[col, row](ScriptedMachine& m) {
                    m.SetMouse(col, row, 1);
                    m.At(m.ticks + 2,
                         [col, row](ScriptedMachine& mm) { mm.SetMouse(col, row, 0); });
                },
                std::move(check)};
}

Step Check(std::function<void()> check) {
    return Step{{}, std::move(check)};
}

namespace {

// Polled on every tick. Once the program has taken every queued key and no
// button has been down for two polls in a row (a click is then taken and
// handled), it is waiting again: the current step is checked and the next
// one begins.
struct Driver {
    std::vector<Step> steps;
    size_t next = 0;       // step whose action comes next
    bool started = false;  // steps[next - 1] acted, its check pending
    int idlePolls = 0;
    bool finished = false;  // every step checked, the quit key queued
    KeyCode quit = kKeyEsc;
};

void Poll(const std::shared_ptr<Driver>& d, ScriptedMachine& m) {
    if (!m.keys.empty() || m.buttons != 0) {
        d->idlePolls = 0;
    } else if (++d->idlePolls >= 2) {
        d->idlePolls = 0;
        if (d->started && d->steps[d->next - 1].check) d->steps[d->next - 1].check();
        if (d->next == d->steps.size()) {
            m.keys.push_back(d->quit);
            d->finished = true;
            return;  // the quit key ends the run; no more polling
        }
        if (d->steps[d->next].act) d->steps[d->next].act(m);
        ++d->next;
        d->started = true;
    }
    m.At(m.ticks + 1, [d](ScriptedMachine& mm) { Poll(d, mm); });
}

}  // namespace

RunResult RunSteps(ScriptedMachine& machine, const std::vector<std::string>& args,
                   std::vector<Step> steps, KeyCode quit) {
    auto driver = std::make_shared<Driver>();
    driver->steps = std::move(steps);
    driver->quit = quit;
    machine.At(1, [driver](ScriptedMachine& m) { Poll(driver, m); });
    RunResult result = RunInProcess(args);
    // The checks ran while standard output was captured: show what they said.
    if (testing::Test::HasFailure()) std::fprintf(stderr, "%s", result.out.c_str());
    if (!driver->finished)
        ADD_FAILURE() << "the run ended at step " << driver->next << " of " << driver->steps.size();
    return result;
}

std::string ListRow(int row) {
    std::string text = ScreenRow(row).substr(2, 77);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Counter() {
    const std::string row = ScreenRow(0);
    unsigned long a = 0, b = 0;
    if (std::sscanf(row.c_str() + 30, "Record %lu / %lu", &a, &b) != 2) return "?";
    return std::to_string(a) + " / " + std::to_string(b);
}
