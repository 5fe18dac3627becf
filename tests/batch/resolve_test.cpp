// The linker's resolution over libraries given as lists of modules: breadth
// first, the first library and the first module that define a name, a name
// that a module already taken defines, each module and each name once, and
// the names that no module defines with the first module that needed them.
#include "batch/resolve.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct FakeModule {
    std::string name;
    std::vector<std::string> defined;
    std::vector<std::string> externals;
};

// Modules numbered in the libraries' order, the first library's first.
class FakeLibraries final : public PullSource {
public:
    explicit FakeLibraries(std::vector<FakeModule> modules) : modules_(std::move(modules)) {}

    // Each defined name numbered by its first definition's place.
    bool Defined(std::string_view name, DefinedName& defined) override {
        for (ModuleNumber m = 0; m < modules_.size(); ++m)
            for (std::size_t i = 0; i < modules_[m].defined.size(); ++i)
                if (modules_[m].defined[i] == name) return defined = m * 100 + i, true;
        return false;
    }
    ModuleNumber FirstDefinition(DefinedName defined) override { return defined / 100; }
    std::string_view NameOf(DefinedName defined) override {
        return modules_[defined / 100].defined[defined % 100];
    }
    uint8_t Marks(DefinedName defined) override { return marks_[defined]; }
    void SetMarks(DefinedName defined, uint8_t marks) override { marks_[defined] = marks; }
    bool Names(ModuleNumber module, std::vector<std::string_view>& defined,
               std::vector<std::string_view>& externals) override {
        ++reads;
        defined.assign(modules_[module].defined.begin(), modules_[module].defined.end());
        externals.assign(modules_[module].externals.begin(), modules_[module].externals.end());
        return true;
    }
    std::string Named(ModuleNumber m) const { return m == kCommandLine ? "-" : modules_[m].name; }

    int reads = 0;

private:
    std::vector<FakeModule> modules_;
    std::map<DefinedName, uint8_t> marks_;
};

// The result as the form's lines: module, symbol, needed by; "-" for none.
std::vector<std::string> Lines(const PullResult& r, FakeLibraries& libs) {
    std::vector<std::string> lines;
    for (const PullTaken& t : r.taken)
        lines.push_back(libs.Named(t.module) + " " + std::string(libs.NameOf(t.symbol)) + " " +
                        libs.Named(t.neededBy));
    for (const PullUnresolved& u : r.unresolved)
        lines.push_back("- " + u.symbol + " " + libs.Named(u.neededBy));
    return lines;
}

TEST(Pull, TakesModulesAsALinkerDoes) {
    struct Case {
        const char* what;
        std::vector<FakeModule> modules;
        std::vector<std::string> names;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"breadth first: a module's externals before those of the modules they take",
         {{"MAIN", {"_main"}, {"_b", "_c"}},
          {"B", {"_b"}, {"_d"}},
          {"C", {"_c"}, {}},
          {"D", {"_d"}, {}}},
         {"_main"},
         {"MAIN _main -", "B _b MAIN", "C _c MAIN", "D _d B"}},
        {"the first library's module, and in it the first module, that defines a name",
         {{"FIRST", {"_x"}, {}}, {"SECOND", {"_x"}, {}}},
         {"_x"},
         {"FIRST _x -"}},
        {"a name that a module already taken defines takes no other",
         {{"EARLY", {"_y"}, {}}, {"A", {"_a", "_y"}, {}}},
         {"_a", "_y"},
         {"A _a -"}},
        {"each module once, each name once, around a cycle",
         {{"P", {"_p"}, {"_q", "_q"}}, {"Q", {"_q"}, {"_p"}}},
         {"_p", "_p", "_q"},
         {"P _p -", "Q _q -"}},  // _q given before P named it
        {"names no module defines, each with the first module that needed it",
         {{"A", {"_a"}, {"_gone", "_b"}}, {"B", {"_b"}, {"_gone"}}},
         {"_none", "_a"},
         {"A _a -", "B _b A", "- _none -", "- _gone A"}},
        {"a name longer than any name field",
         {{"A", {"_a"}, {}}},
         {std::string(256, 'n')},
         {"- " + std::string(256, 'n') + " -"}},
    };
    for (const Case& c : cases) {
        FakeLibraries libs(c.modules);
        const PullResult r = Pull(c.names, libs);
        EXPECT_TRUE(r.read);
        EXPECT_EQ(Lines(r, libs), c.want) << c.what;
        EXPECT_EQ(libs.reads, static_cast<int>(r.taken.size())) << c.what;
    }
}

}  // namespace
