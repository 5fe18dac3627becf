/*
 * Copies names into zero-filled 16-byte units; the extra unit leaves room for the final zero, so
 * 16 characters take two units.
 */
#include "tests/support/names.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {
struct alignas(16) Unit {
    char bytes[16];
};
}  // namespace

const char* CatalogueName(const std::string& text) {
    static std::deque<std::unique_ptr<Unit[]>> kept;
    const size_t units = text.size() / 16 + 1;
    auto& block = kept.emplace_back(std::make_unique<Unit[]>(units));  // zero-filled
    char* name = block[0].bytes;
    std::memcpy(name, text.data(), text.size());
    return name;
}
