// The run of bytes that stand for themselves, ended by each kind of byte that
// does not, wherever it stands: in the first block of sixteen, in a later
// one, or in the tail that is looked at byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "pc/codepage.h"

namespace {

std::size_t PlainLength(const std::string& s, bool quoteSafe) {
    return PlainRun(reinterpret_cast<const unsigned char*>(s.data()), s.size(), quoteSafe);
}

TEST(PlainRun, EndsAtTheFirstByteThatIsNotPlain) {
    struct Stop {
        char byte;
        bool plainOutsideJson;  // '"' and '\\' stop only the quote-safe run
    };
    const Stop stops[] = {{'\x00', false}, {'\x1F', false}, {'\x7F', false}, {'\x80', false},
                          {'\xFF', false}, {'"', true},     {'\\', true}};
    for (const std::size_t length : {1u, 15u, 16u, 17u, 40u}) {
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

TEST(PlainRun, EveryPrintableByteIsPlain) {
    std::string all;
    for (int b = 0x20; b < 0x7F; ++b)
        if (b != '"' && b != '\\') all += static_cast<char>(b);
    EXPECT_EQ(PlainLength(all, true), all.size());
    EXPECT_EQ(PlainLength("", true), 0u);
}

}  // namespace
