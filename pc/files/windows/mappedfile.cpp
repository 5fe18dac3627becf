// No mapping on Windows: the reader takes the library in blocks.
#include "pc/files/mappedfile.h"

MappedFile MapForReading(FILE*) {
    return {};
}

void Unmap(MappedFile& file) {
    file = {};
}
