// The library's globals, set by start-up and read by every later stage.
#include "scan/library.h"

FILE* libFile = nullptr;
uint32_t libLength = 0;
uint32_t objMax = 0;
uint8_t showExtern = 0;
uint8_t debugTrace = 0;
const char* libPath = nullptr;
