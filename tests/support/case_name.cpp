/*
 * Keeps ASCII letters and digits only; a digit also uses up the capital, so "2nd" stays "2nd", and
 * punctuation alone gives an empty name.
 */
#include "tests/support/case_name.h"

#include <cctype>

std::string CaseName(const std::string& text) {
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u) != 0) {
            name += static_cast<char>(wordStart ? std::toupper(u) : u);
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return name;
}
