// The program's entry point: the terminal answers the PC services.
#include "app/batchline.h"
#include "app/startup.h"
#include "pc/cmdline.h"
#include "pc/host.h"
#include "pc/text/messages.h"

int main(int argc, char** argv) {
    MessagesInit();
    TakeCommandLine(argc, argv);
    // The script forms read and write in their own form.
    if (argc > 1 && IsBatchOption(argv[1])) {
        TakeScriptCommandLine(argc, argv);
        MessagesForScripts();
    }
    SetMachine(&HostMachine());
    StartUp(argc, argv);
}
