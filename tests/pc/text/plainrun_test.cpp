// The run of bytes that stand for themselves, ended by each kind of byte that
// does not, wherever it stands: in a stretch of sixty-four, in a block of
// sixteen, in the last sixteen (which overlap the block before), in a text
// too short for a block, looked at eight bytes at a time, or shorter still,
// byte by byte; the run copied whole.
#include <gtest/gtest.h>

#include <string>

#include "pc/text/codepage.h"

namespace {

// The run's length, and its bytes as copied (the copy's room filled with
// '#' first, so that a byte of the run not written shows).
std::size_t PlainLength(const std::string& s, bool quoteSafe, std::string* copied = nullptr) {
    std::string out(s.size(), '#');
    const std::size_t run = CopyPlainRun(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                                         quoteSafe, out.data());
    if (copied != nullptr) *copied = out.substr(0, run);
    return run;
}

TEST(PlainRun, EndsAtTheFirstByteThatIsNotPlain) {
    struct Stop {
        char byte;
        bool plainOutsideJson;  // '"' and '\\' stop only the quote-safe run
    };
    const Stop stops[] = {{'\x00', false}, {'\x1F', false}, {'\x7F', false}, {'\x80', false},
                          {'\xFF', false}, {'"', true},     {'\\', true}};
    for (const std::size_t length :
         {1u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 40u, 64u, 65u, 100u, 130u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Stop& stop : stops) {
                std::string s(length, 'a');
                s[at] = stop.byte;
                EXPECT_EQ(PlainLength(s, true), at) << length << " " << at << " " << int(stop.byte);
                EXPECT_EQ(PlainLength(s, false), stop.plainOutsideJson ? length : at)
                    << length << " " << at << " " << int(stop.byte);
            }
        }
    }
}

TEST(PlainRun, TheRunIsCopiedWhole) {
    std::string s;
    for (int i = 0; i < 150; ++i) s += static_cast<char>('A' + i % 26);
    for (const std::size_t stop :
         {0u, 5u, 8u, 11u, 15u, 16u, 31u, 33u, 63u, 64u, 70u, 128u, 140u, 149u}) {
        std::string t = s;
        t[stop] = '\x01';
        std::string copied;
        ASSERT_EQ(PlainLength(t, false, &copied), stop);
        EXPECT_EQ(copied, s.substr(0, stop)) << stop;
    }
    std::string copied;
    EXPECT_EQ(PlainLength(s, true, &copied), s.size());
    EXPECT_EQ(copied, s);
}

TEST(PlainRun, EveryPrintableByteIsPlain) {
    std::string all;
    for (int b = 0x20; b < 0x7F; ++b)
        if (b != '"' && b != '\\') all += static_cast<char>(b);
    EXPECT_EQ(PlainLength(all, true), all.size());
    EXPECT_EQ(PlainLength("", true), 0u);
}

}  // namespace
