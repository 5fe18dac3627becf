// Prints the keys as the program knows them, for the check of the README and
// the manual page:
//   handled 0xCODE      a code of the viewer's key table, in the table's order
//   key NAME 0xCODE     the code the keyboard gives for a key named as the
//                       documents name it ("F7", "Shift+F7", "Ctrl+S", "Esc")
#include <cstdio>
#include <iterator>
#include <string>

#include "pc/keys/keymap.h"
#include "viewer/viewer.h"

namespace {

void PrintKey(const std::string& name, int code) {
    if (code != kNoKey) std::printf("key %s 0x%04X\n", name.c_str(), static_cast<unsigned>(code));
}

// The named keys in NamedKey order, as the documents spell them.
constexpr const char* kNamedKeys[] = {"F1",   "F2",  "F3",   "F4",   "F5",  "F6",   "F7",   "F8",
                                      "F9",   "F10", "F11",  "F12",  "Up",  "Down", "Left", "Right",
                                      "Home", "End", "PgUp", "PgDn", "Ins", "Del"};
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::Del) + 1);

struct Modifier {
    const char* prefix;
    uint8_t mods;
};
constexpr Modifier kModifiers[] = {
    {"", 0}, {"Shift+", kModShift}, {"Ctrl+", kModCtrl}, {"Alt+", kModAlt}};

}  // namespace

int main() {
    for (const KeyAction& row : keyTable) std::printf("handled 0x%04X\n", row.key);
    for (size_t k = 0; k < std::size(kNamedKeys); ++k)
        for (const Modifier& m : kModifiers)
            PrintKey(std::string(m.prefix) + kNamedKeys[k],
                     NamedKeyCode(static_cast<NamedKey>(k), m.mods));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char lower = static_cast<char>(letter - 'A' + 'a');
        PrintKey(std::string("Ctrl+") + letter, AsciiKeyCode(lower, kModCtrl));
        PrintKey(std::string("Alt+") + letter, AsciiKeyCode(lower, kModAlt));
    }
    PrintKey("Enter", AsciiKeyCode(0x0D, 0));
    PrintKey("Esc", AsciiKeyCode(0x1B, 0));
    return 0;
}
