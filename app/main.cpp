// The program's entry point: the terminal answers the PC services.
#include "app/startup.h"
#include "pc/cmdline.h"
#include "pc/conout.h"
#include "pc/host.h"

int main(int argc, char** argv) {
    TakeCommandLine(argc, argv);
    ConsoleInit();
    SetMachine(&HostMachine());
    StartUp(argc, argv);
}
