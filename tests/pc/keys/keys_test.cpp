// The key names against the keyboard: the codes named for character keys are
// the ones the terminal's US layout gives for those keys.
#include "pc/keys/keys.h"

#include <gtest/gtest.h>

#include "pc/keys/keymap.h"

namespace {

TEST(KeyNames, CharacterKeysAreTheLayoutsCodes) {
    struct Case {
        const char* key;
        char32_t character;
        uint8_t mods;
        KeyCode named;
    };
    const Case cases[] = {
        {"Ctrl+N", 'n', kModCtrl, kKeyCtrlN}, {"Ctrl+S", 's', kModCtrl, kKeyCtrlS},
        {"Alt+X", 'x', kModAlt, kKeyAltX},    {"y", 'y', 0, kKeyY},
        {"Space", ' ', 0, kKeySpace},         {"Ctrl+Space", ' ', kModCtrl, kKeySpace},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiKeyCode(c.character, c.mods), c.named) << c.key;
}

}  // namespace
