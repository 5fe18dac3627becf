/*
 * Builds module records by hand and points the catalogue's globals at them, so tests can run
 * without scanning a library. Adding a module stores its names and record in deques, whose
 * elements stay in place as more are appended, so the raw pointers between them hold. Installing
 * lists the records in order and sums their counts; it must follow the last addition, and the
 * object must outlive the use of the globals.
 */
#include "tests/lines/hand_catalogue.h"

namespace {

std::vector<const char*>& Pool(char kind) {
    static std::deque<std::string> names;
    static std::vector<const char*> pub, ext;
    std::vector<const char*>& pool = kind == 'P' ? pub : ext;
    // Filled once for each kind and then shared, so a module's count must not exceed kNameLimit.
    if (pool.empty())
        for (int i = 0; i < kNameLimit; ++i) {
            names.push_back(kind + std::to_string(i));
            pool.push_back(names.back().c_str());
        }
    return pool;
}

}  // namespace

void HandCatalogue::Add(const std::string& name, uint32_t offset,
                        const std::vector<std::string>& pubs,
                        const std::vector<std::string>& exts) {
    auto keep = [this](const std::vector<std::string>& names) {
        lists.emplace_back();
        for (const auto& n : names) {
            texts.push_back(n);
            lists.back().push_back(texts.back().c_str());
        }
        // Taken after the loop, because push_back may move the vector's storage.
        return lists.back().data();
    };
    texts.push_back(name);
    const char* stored = texts.back().c_str();
    OBJ o{};
    o.offset = offset;
    o.name = stored;
    o.pubCount = static_cast<uint16_t>(pubs.size());
    o.pubList = keep(pubs);
    o.extCount = static_cast<uint16_t>(exts.size());
    o.extList = exts.empty() ? nullptr : keep(exts);
    records.push_back(o);
}

void HandCatalogue::AddCounted(const std::string& name, uint32_t offset, uint16_t pubs,
                               uint16_t exts) {
    texts.push_back(name);
    OBJ o{};
    o.offset = offset;
    o.name = texts.back().c_str();
    o.pubCount = pubs;
    o.pubList = Pool('P').data();
    o.extCount = exts;
    o.extList = exts == 0 ? nullptr : Pool('E').data();
    records.push_back(o);
}

void HandCatalogue::Install(uint32_t end) {
    table.clear();
    pubTotal = 0;
    extTotal = 0;
    for (OBJ& o : records) {
        table.push_back(&o);
        // Wraps at 16 bits: 40000 + 30000 gives 4464.
        pubTotal = static_cast<uint16_t>(pubTotal + o.pubCount);
        extTotal = static_cast<uint16_t>(extTotal + o.extCount);
    }
    obj = table.data();
    objCount = static_cast<uint16_t>(records.size());
    objEnd = end;
}
