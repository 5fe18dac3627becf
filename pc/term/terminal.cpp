// Placeholder until the terminal backend lands: ends the program at once when
// it would draw.
#include "pc/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
class PlainMachine : public Machine {
public:
    KeyCode ReadKey() override { return 0x011B; }
    bool KeyReady() override { return true; }
    uint8_t ShiftFlags() override { return 0; }
    uint32_t Ticks() override { return 0; }
    FarPointer MouseVector() override { return {0, 0}; }
    MouseRegs Mouse(MouseRegs in) override { return in; }
    DosTime Time() override { return {0, 0, 0, 0}; }
    uint32_t HeapFree() override { return 640u * 1024u; }
    [[noreturn]] void Exit(int code) override {
        std::fflush(stdout);
        std::exit(code);
    }
};
}  // namespace

Machine& TerminalMachine() {
    static PlainMachine machine;
    return machine;
}
