// The system's clocks as the PC services need them.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// The BIOS tick count of the local time of day: 1193180/65536 ticks a second
// from local midnight.
uint32_t LocalTicks();
DosTime LocalDosTime();
// Milliseconds of a steady clock, for timeouts.
uint64_t SteadyMs();
// Milliseconds until the local clock reaches its next whole second.
uint32_t MsToNextSecond();
