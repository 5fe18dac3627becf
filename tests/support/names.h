// Names for catalogues built by hand, laid out as the scan stores them.
#pragma once

#include <string>

// A copy of `text` with its zero, from an address that is a multiple of 16
// and zero-filled to a whole number of 16 bytes, like a name's heap block:
// the line text reads names in aligned words. Kept until the program ends.
const char* CatalogueName(const std::string& text);
