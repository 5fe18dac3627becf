// Feeding byte strings to the terminal input decoder in tests.
#pragma once

#include <string>
#include <vector>

#include "pc/terminal/decoder.h"

inline constexpr uint32_t kTestEscDelay = 25;

// Feeds the bytes in one read at time `now`, then lets the Esc delay pass.
inline std::vector<KeyCode> KeysOf(TermInput& in, const std::string& bytes, uint64_t now = 1000) {
    FeedInput(in, bytes.data(), bytes.size(), now);
    ExpireInput(in, now + 1000, kTestEscDelay);
    std::vector<KeyCode> keys(in.keys.begin(), in.keys.end());
    in.keys.clear();
    return keys;
}

inline std::vector<KeyCode> KeysOf(const std::string& bytes) {
    TermInput in;
    return KeysOf(in, bytes);
}

// Feeds the bytes one read per byte, 1 ms apart, well within the Esc delay.
inline std::vector<KeyCode> KeysByteByByte(const std::string& bytes) {
    TermInput in;
    uint64_t now = 1000;
    for (char c : bytes) {
        ExpireInput(in, now, kTestEscDelay);
        FeedInput(in, &c, 1, now++);
    }
    return KeysOf(in, "", now);
}

using Keys = std::vector<KeyCode>;
