// Plain object modules as an assembler writes them, read as a library
// without header or end record.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scan/catalog.h"
#include "scan/scanner.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/run.h"

TEST(NasmObject, IsOneModuleWithItsPublicsAndExterns) {
    // A machine without nasm skips the test rather than failing it; the redirects keep the probe's
    // output out of the test log.
    if (std::system("command -v nasm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nasm not found";
    const std::string dir = TempDir("nasm");
    WriteFileBytes(dir + "/hello.asm",
                   "segment _TEXT public class=CODE use16\n"
                   "global _hello\nglobal _world\nglobal @Greeter@say\n"
                   "extern _printf\nextern _exit\n"
                   "_hello: call _printf\n_world: call _exit\n@Greeter@say: ret\n");
    // Changing into the directory first lets nasm be given a bare file name. The module name it
    // writes is the source name from its command line, and the check below expects "hello.asm"
    // without a path.
    const std::string cmd =
        "cd '" + dir + "' && nasm -f obj -o hello.obj hello.asm >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string bytes = ReadFileBytes(dir + "/hello.obj");
    const ScanRun run = Scan(bytes, kExterns);
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(objCount, 1);
    EXPECT_STREQ(obj[0]->name, "hello.asm");
    EXPECT_EQ(Publics(0), (std::vector<std::string>{"_hello", "_world", "@Greeter@say"}));
    EXPECT_EQ(Externs(0), (std::vector<std::string>{"_printf", "_exit"}));
    EXPECT_EQ(objEnd, bytes.size());
    // With no library header record there is nothing to give a dictionary offset, so it stays 0.
    EXPECT_EQ(dictOffset, 0u);
}
