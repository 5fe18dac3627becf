// UTF-8 given in pieces (the Windows console takes each piece of the script
// forms' output in UTF-16): a piece ends before a character its end cuts
// short, for each length of sequence and each place of the cut.
#include <gtest/gtest.h>

#include <string>

#include "pc/text/codepage.h"

namespace {

TEST(Utf8Pieces, APieceEndsBeforeACharacterCutShort) {
    struct Case {
        std::string text;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"ab", 2},
        {"a\xC3\xA9", 3},                   // é whole
        {"a\xC3", 1},                       // é cut after its lead
        {"\xE2\x94\x9C", 3},                // ├ whole
        {"\xE2\x94\x9C\xE2", 3},            // the next one cut after its lead
        {"\xE2\x94\x9C\xE2\x94", 3},        // and after its second byte
        {"x\xF0\x9F\x98\x80", 5},           // a character outside the basic plane, whole
        {"x\xF0\x9F\x98", 1},               // cut after three of its four bytes
        {"x\xF0", 1},                       // after its lead
        {std::string("\xC3\xA9\n", 3), 3},  // a line end after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeUtf8Length(c.text.data(), c.text.size()), c.whole)
            << testing::PrintToString(c.text);
}

}  // namespace
