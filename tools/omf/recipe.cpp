/*
 * Turns recipe text into a list of Module values and a page size for the library writer.
 * ParseRecipe reads one line at a time, and its only context is the module last added, to which
 * the names and flags that follow attach. Its bulk keyword calls GeneratedModules, which can also
 * be called on its own. A refused line ends the parse with an exception, so a caller never
 * receives half a recipe.
 */
#include "tools/omf/recipe.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace omf {

namespace {
// A carriage return counts as a blank because getline removes only the newline, so text with CR LF
// line ends parses alike.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

uint32_t Number(const std::string& word, unsigned lineNo) {
    try {
        std::size_t used = 0;
        const unsigned long v = std::stoul(word, &used);
        // stoul stops at the first character it cannot use, so "12x" gives used = 2 of 3 and is
        // refused. Empty or overflowing words throw and reach the same error.
        if (used == word.size() && v <= 0xFFFFFFFFul) return static_cast<uint32_t>(v);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("line " + std::to_string(lineNo) + ": not a number: " + word);
}
}  // namespace

Recipe ParseRecipe(const std::string& text) {
    Recipe recipe;
    std::istringstream in(text);
    std::string line;
    for (unsigned lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::string t = Trimmed(line);
        if (t.empty() || t[0] == '#') continue;
        const auto cut = t.find_first_of(" \t");
        const std::string key = t.substr(0, cut);
        // A keyword standing alone has no cut, and substr(npos) would throw.
        const std::string arg = cut == std::string::npos ? "" : Trimmed(t.substr(cut));
        auto fail = [&](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(lineNo) + ": " + why);
        };
        if (key == "page") {
            const uint32_t size = Number(arg, lineNo);
            // A power of two shares no bit with its predecessor: 64 & 63 is 0, but 48 & 47 is 32.
            if (size < 16 || size > 32768 || (size & (size - 1)) != 0)
                fail("page size must be a power of two from 16 to 32768");
            recipe.pageSize = static_cast<uint16_t>(size);
        } else if (key == "module") {
            recipe.modules.push_back(Module{arg, {}, {}});
        } else if (key == "public" || key == "extern" || key == "modend32" || key == "pubdef32") {
            if (recipe.modules.empty()) fail(key + " before any module");
            // After a generate line this is the last generated module.
            Module& m = recipe.modules.back();
            if (key == "public") m.publics.push_back(arg);
            if (key == "extern") m.externs.push_back(arg);
            if (key == "modend32") m.modend32 = true;
            if (key == "pubdef32") m.pubdef32 = true;
        } else if (key == "generate") {
            std::istringstream words(arg);
            std::string n, p, e;
            if (!(words >> n >> p >> e)) fail("generate needs: count publics externs");
            // The count of modules so far keeps prefixes apart: two modules, then generate 100,
            // give GEN2_; the next generate gets GEN102_.
            const std::string prefix = "GEN" + std::to_string(recipe.modules.size()) + "_";
            for (auto& m :
                 GeneratedModules(Number(n, lineNo), Number(p, lineNo), Number(e, lineNo), prefix))
                recipe.modules.push_back(std::move(m));
        } else {
            fail("unknown keyword: " + key);
        }
    }
    return recipe;
}

std::vector<Module> GeneratedModules(uint32_t count, uint32_t publics, uint32_t externs,
                                     const std::string& prefix) {
    std::vector<Module> modules;
    modules.reserve(count);
    char buf[64];
    for (uint32_t i = 1; i <= count; ++i) {
        std::snprintf(buf, sizeof buf, "%05u", i);
        Module m{prefix + buf + ".C", {}, {}, false};
        for (uint32_t p = 0; p < publics; ++p)
            m.publics.push_back("_" + prefix + buf + "_p" + std::to_string(p));
        for (uint32_t e = 0; e < externs; ++e)
            m.externs.push_back("_" + prefix + buf + "_x" + std::to_string(e));
        modules.push_back(std::move(m));
    }
    return modules;
}

}  // namespace omf
