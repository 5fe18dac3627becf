"""The files F4 and F9 write, seen from a pseudo-terminal: under a file size
limit the write fails, the old report stays and an error box says so; a FIFO
that takes the report's name is never opened, the box says it is not a file,
and the viewer goes on and quits at once. The library's bytes are the same at
the end. Then the library is cut short, and another time written over in
place, while the viewer is open: F4 says so and writes nothing."""
import os
import subprocess
import sys
import tempfile

import bars
from harness import Quorel, args, check, mklib

F4, F9, ESC = b"\x1bOS", b"\x1b[20~", b"\x1b"

# Starts the program as a shell would under "ulimit -f" with SIGXFSZ ignored:
# a file grows no longer than 64 bytes.
LIMITED = r"""
import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))
os.execv(sys.argv[1], sys.argv[1:])
"""

binary, _ = args()
where = tempfile.mkdtemp(prefix="quorel-files-")
subprocess.run([mklib(binary), "--generate", "40", "30", "0", "LIB.LIB"], cwd=where, check=True,
               stdout=subprocess.DEVNULL)
library = open(os.path.join(where, "LIB.LIB"), "rb").read()
report = os.path.join(where, "LIB.rep")
with open(report, "wb") as f:
    f.write(b"old report")


def on_screen(text):
    return lambda s: any(text in s.text(r) for r in range(25))


q = Quorel([sys.executable, "-c", LIMITED, binary, "LIB.LIB"], cwd=where)
try:
    q.wait_text(24, bars.MAIN)
    for key, answer in ((F9, b"y"), (F4, None)):
        q.send(key)
        if answer:
            q.wait_for(on_screen("File exist. Write over ?"), what="the question")
            q.send(answer)
        q.wait_for(on_screen("File too large: not written"), what="the error box")
        q.send(ESC)  # closes the box; the viewer goes on
        q.wait_for(lambda s: not on_screen("not written")(s), what="the list again")
    check(open(report, "rb").read() == b"old report", "the old report was changed")
    check(sorted(os.listdir(where)) == ["LIB.LIB", "LIB.rep"],
          "files left: %s" % sorted(os.listdir(where)))

    os.remove(report)
    os.mkfifo(report)
    q.send(F9)
    q.wait_for(on_screen("Not a file: not written"), what="the error box of the FIFO")
    q.send(ESC)
    q.wait_for(lambda s: not on_screen("not written")(s), what="the list again")
    q.send(ESC)
    code = q.wait_exit(3.0)
    check(code == 0, "exit code %r" % code)
    check(not q.modes_restored(), "; ".join(q.modes_restored()))
    check(sorted(os.listdir(where)) == ["LIB.LIB", "LIB.rep"],
          "files left: %s" % sorted(os.listdir(where)))
    check(open(os.path.join(where, "LIB.LIB"), "rb").read() == library, "the library changed")
finally:
    q.close()
os.remove(report)

# The library cut short between the scan and F4 (on the first module, so
# the cut takes all of it): nothing written, the box says why.
q = Quorel([binary, "LIB.LIB"], cwd=where)
try:
    q.wait_text(24, bars.MAIN)
    os.truncate(os.path.join(where, "LIB.LIB"), 20)
    q.send(F4)
    q.wait_for(on_screen("Library shrank: not written"), what="the error box of the cut library")
    q.send(ESC)
    q.wait_for(lambda s: not on_screen("not written")(s), what="the list again")
    q.send(ESC)
    check(q.wait_exit(3.0) == 0, "exit code after the cut library")
    check(sorted(os.listdir(where)) == ["LIB.LIB"], "files left: %s" % sorted(os.listdir(where)))
finally:
    q.close()

# The library written over in place between the scan and F4, by another one
# whose modules lie elsewhere: the first module's extent is no module any
# more, and nothing is written.
subprocess.run([mklib(binary), "--generate", "7", "3", "0", "OTHER.LIB"], cwd=where, check=True,
               stdout=subprocess.DEVNULL)
other = open(os.path.join(where, "OTHER.LIB"), "rb").read()
os.remove(os.path.join(where, "OTHER.LIB"))
with open(os.path.join(where, "LIB.LIB"), "wb") as f:
    f.write(library)
q = Quorel([binary, "LIB.LIB"], cwd=where)
try:
    q.wait_text(24, bars.MAIN)
    with open(os.path.join(where, "LIB.LIB"), "r+b") as f:
        f.write(other[:len(library)])
    q.send(F4)
    q.wait_for(on_screen("Module damaged: not written"),
               what="the error box of the library written over")
    q.send(ESC)
    q.wait_for(lambda s: not on_screen("not written")(s), what="the list again")
    q.send(ESC)
    check(q.wait_exit(3.0) == 0, "exit code after the library written over")
    check(sorted(os.listdir(where)) == ["LIB.LIB"], "files left: %s" % sorted(os.listdir(where)))
finally:
    q.close()
    for name in os.listdir(where):
        os.remove(os.path.join(where, name))
    os.rmdir(where)
print("ok")
