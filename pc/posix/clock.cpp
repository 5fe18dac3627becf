// Local time from one reading of the real-time clock; the tick count is
// derived from the milliseconds since local midnight, so it rises steadily
// through the day and returns to 0 at midnight.
#include "pc/posix/clock.h"

#include <ctime>

namespace {
struct LocalNow {
    std::tm tm;
    long ms;
};

LocalNow ReadLocal() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    LocalNow now{};
    localtime_r(&ts.tv_sec, &now.tm);
    now.ms = ts.tv_nsec / 1'000'000;
    return now;
}
}  // namespace

uint32_t LocalTicks() {
    const LocalNow now = ReadLocal();
    const uint64_t ms =
        ((now.tm.tm_hour * 60ull + now.tm.tm_min) * 60ull + now.tm.tm_sec) * 1000ull + now.ms;
    return static_cast<uint32_t>(ms * 1193180ull / 65536000ull);
}

DosTime LocalDosTime() {
    const LocalNow now = ReadLocal();
    return DosTime{static_cast<uint8_t>(now.tm.tm_hour), static_cast<uint8_t>(now.tm.tm_min),
                   static_cast<uint8_t>(now.tm.tm_sec), static_cast<uint8_t>(now.ms / 10)};
}

uint64_t SteadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u +
           static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
}

uint32_t MsToNextSecond() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint32_t>(1000 - ts.tv_nsec / 1'000'000);
}
