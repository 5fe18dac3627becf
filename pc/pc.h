// The services of a 16-bit PC that the program calls: video memory, the BIOS
// scroll, keyboard and tick count, the mouse driver, the DOS clock, the far
// heap and the end of the program. Which machine answers them
// (a real terminal or a scripted one) is set once with SetMachine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/video.h"

// BIOS keyboard code: scan code in the high byte, character code in the low.
using KeyCode = uint16_t;

// Video memory of the colour text mode, laid out as pc/video.h says.
uint8_t* VideoMemory(uint16_t segment);

// Interrupt 10h, functions 06h (up) and 07h (down): scrolls the window with
// inclusive corners by `lines` lines, the entering lines blank in `attr`.
void BiosScroll(uint8_t function, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                uint8_t bottom, uint8_t right);

// Interrupt 16h: function 0 waits for a key and removes it, function 1 tells
// whether one is waiting, function 2 gives the shift flags (low byte).
KeyCode BiosReadKey();
bool BiosKeyReady();
uint8_t BiosShiftFlags();

// The bits of the shift flags (the byte at 0040:0017): the keys held, then
// the locks that are on.
inline constexpr uint8_t kBiosRightShift = 0x01, kBiosLeftShift = 0x02, kBiosCtrl = 0x04,
                         kBiosAlt = 0x08, kBiosScrollLock = 0x10, kBiosNumLock = 0x20,
                         kBiosCapsLock = 0x40;
inline constexpr uint8_t kBiosShift = kBiosRightShift | kBiosLeftShift;      // either Shift
inline constexpr uint8_t kBiosHeldKeys = kBiosShift | kBiosCtrl | kBiosAlt;  // no lock

// The tick count at 0040:006C, read as one consistent value: about 18.2 ticks
// a second from midnight, back to 0 there.
uint32_t BiosTickCount();

// The interrupt 33h vector of the interrupt table (0000:00CC and 0000:00CE).
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};
FarPointer InterruptVector(uint8_t number);

// Interrupt 33h: the mouse driver, registers in and out.
struct MouseRegs {
    uint16_t ax, bx, cx, dx;
};
MouseRegs MouseDriver(MouseRegs in);

// Interrupt 21h function 2Ch: the time of day.
struct DosTime {
    uint8_t hour, minute, second, hundredths;
};
DosTime DosGetTime();

// The far heap: an allocation of 0 bytes fails and gives nullptr.
void* FarMalloc(uint32_t size);
void FarFree(void* block);
uint32_t FarCoreLeft();
// A block of the far heap that lives until the program ends: blocks follow
// one another, `align` apart at most (a power of two), in large blocks of the
// host's, with no header each, so that many small ones cost no more than
// their bytes. It fails as FarMalloc does (the backend has its say over
// each); FarFree must not be given one. Inline: a library has thousands of
// names, each in a block of its own.
extern uintptr_t farKeptNext;  // the first free byte of the newest host block
extern uintptr_t farKeptEnd;   // the byte after that block; 0 before the first
// The installed backend's countdown to a failing allocation
// (Machine::failAllocAt; a zero of its own before one is installed).
extern uint32_t* farFailAllocAt;
// Whether the next heap allocation may succeed: the backend's say over each.
inline bool FarAllocAllowed() {
    uint32_t& at = *farFailAllocAt;
    return at == 0 || --at != 0;
}
void* FarMallocKeptInNewBlock(uint32_t size, uint32_t align);
inline void* FarMallocKept(uint32_t size, uint32_t align) {
    if (size == 0 || !FarAllocAllowed()) return nullptr;
    const uintptr_t at = (farKeptNext + align - 1) & ~(uintptr_t{align} - 1);
    if (at + size > farKeptEnd) return FarMallocKeptInNewBlock(size, align);
    farKeptNext = at + size;
    return reinterpret_cast<void*>(at);
}
// Told before a library's catalogue goes into kept blocks, with the
// library's size: one larger than a large block of the host's
// (kLargeBlockBytes) holds more names than the small first chunk, so its
// blocks begin in a large block, and no small pages are touched first.
void FarKeptForLibrary(std::size_t libraryBytes);
// Frees every block FarMallocKept has given, and forgets the library told,
// for a program that scans many libraries in turn (the benchmarks, the
// fuzzer).
void FarFreeKept();

// Ends the program with an exit code; standard output is flushed first.
[[noreturn]] void ProgramExit(int code);
