// Local time from one reading of the system clock; the tick count is derived
// from the milliseconds since local midnight, so it rises steadily through
// the day and returns to 0 at midnight.
#include "pc/windows/clock.h"

#include <windows.h>

uint32_t LocalTicks() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const uint64_t ms =
        ((now.wHour * 60ull + now.wMinute) * 60ull + now.wSecond) * 1000ull + now.wMilliseconds;
    return static_cast<uint32_t>(ms * 1193180ull / 65536000ull);
}

DosTime LocalDosTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DosTime{static_cast<uint8_t>(now.wHour), static_cast<uint8_t>(now.wMinute),
                   static_cast<uint8_t>(now.wSecond), static_cast<uint8_t>(now.wMilliseconds / 10)};
}

uint64_t SteadyMs() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<uint64_t>(count.QuadPart) / frequency * 1000u +
           static_cast<uint64_t>(count.QuadPart) % frequency * 1000u / frequency;
}

uint32_t MsToNextSecond() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return 1000u - now.wMilliseconds;
}
