// The library's globals, set by start-up and read by every later stage.
#include "scan/library.h"

#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/libreader.h"

FILE* libFile = nullptr;
uint32_t libLength = 0;
uint32_t objMax = 0;
uint8_t showExtern = 0;
uint8_t debugTrace = 0;
const char* libPath = nullptr;

void ResetLibrary() {
    LibDetach();
    if (libFile != nullptr) std::fclose(libFile);
    libFile = nullptr;
    libLength = 0;
    objMax = 0;
    showExtern = 0;
    debugTrace = 0;
    libPath = nullptr;
}

bool AllocModuleTable() {
    FarKeptForLibrary(libLength);
    objMax = libLength / 12;
    if (objMax > kObjLimit) objMax = kObjLimit;
    obj = static_cast<OBJ**>(FarMalloc(objMax * static_cast<uint32_t>(sizeof(OBJ*))));
    return obj != nullptr;
}
