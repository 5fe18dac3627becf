// A catalogue built by hand for the line list and line text tests: module
// records and name lists held here, put into the catalogue's globals.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "scan/catalog.h"

struct HandCatalogue {
    // A module with the names given (an empty extern list leaves extCount 0).
    void Add(const std::string& name, uint32_t offset, const std::vector<std::string>& pubs,
             const std::vector<std::string>& exts = {});
    // A module with pubs and exts entries taken from a shared pool of names
    // ("P0".., "E0"..), for catalogues of many lines.
    void AddCounted(const std::string& name, uint32_t offset, uint16_t pubs, uint16_t exts = 0);
    // Sets obj, objCount, pubTotal and extTotal (16-bit, as the scan keeps
    // them) and objEnd. Call after FreshMachine().
    void Install(uint32_t end);

    std::deque<std::string> texts;
    std::deque<std::vector<const char*>> lists;
    std::deque<OBJ> records;
    std::vector<OBJ*> table;
};
