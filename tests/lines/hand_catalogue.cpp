#include "tests/lines/hand_catalogue.h"

#include "tests/support/names.h"

namespace {

std::vector<const char*>& Pool(char kind) {
    static std::vector<const char*> pub, ext;
    std::vector<const char*>& pool = kind == 'P' ? pub : ext;
    if (pool.empty())
        for (int i = 0; i < kNameLimit; ++i)
            pool.push_back(CatalogueName(kind + std::to_string(i)));
    return pool;
}

}  // namespace

void HandCatalogue::Add(const std::string& name, uint32_t offset,
                        const std::vector<std::string>& pubs,
                        const std::vector<std::string>& exts) {
    auto keep = [this](const std::vector<std::string>& names) {
        lists.emplace_back();
        for (const auto& n : names) lists.back().push_back(CatalogueName(n));
        return lists.back().data();
    };
    OBJ o{};
    o.offset = offset;
    o.name = CatalogueName(name);
    o.pubCount = static_cast<uint16_t>(pubs.size());
    o.pubList = keep(pubs);
    o.extCount = static_cast<uint16_t>(exts.size());
    o.extList = exts.empty() ? nullptr : keep(exts);
    records.push_back(o);
}

void HandCatalogue::AddCounted(const std::string& name, uint32_t offset, uint16_t pubs,
                               uint16_t exts) {
    OBJ o{};
    o.offset = offset;
    o.name = CatalogueName(name);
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
        pubTotal = static_cast<uint16_t>(pubTotal + o.pubCount);
        extTotal = static_cast<uint16_t>(extTotal + o.extCount);
    }
    obj = table.data();
    objCount = static_cast<uint16_t>(records.size());
    objEnd = end;
}
