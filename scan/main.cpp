// The program's entry point: the terminal answers the PC services.
#include "pc/conout.h"
#include "pc/terminal.h"
#include "scan/startup.h"

int main(int argc, char** argv) {
    ConsoleInit();
    SetMachine(&TerminalMachine());
    StartUp(argc, argv);
}
