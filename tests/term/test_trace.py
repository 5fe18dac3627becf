"""The trace of the records (/d) on a pseudo-terminal: standard output goes
out in whole buffers, and still every line of it reaches the terminal, in
order, before the viewer takes the screen, byte for byte what a pipe gets
(but the terminal's CR before each LF). The trace is longer than one buffer."""
import os
import subprocess
import tempfile

import bars
from harness import Quorel, args, check, mklib

F10 = b"\x1b[21~"
NO_TERMINAL = b"quorel: no terminal to draw on\n"

binary, _ = args()
where = tempfile.mkdtemp(prefix="quorel-trace-")
subprocess.run([mklib(binary), "--generate", "2000", "4", "0", "LIB.LIB"], cwd=where, check=True,
               stdout=subprocess.DEVNULL)

# Without a terminal the program writes the trace and ends at the drawing,
# saying so on standard error.
without = subprocess.run([binary, "LIB.LIB", "/d"], cwd=where, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=30)
trace = without.stdout
check(trace.startswith(b"Please wait...\n") and trace.endswith(b"\n") and NO_TERMINAL not in trace,
      "through a pipe: %r ... %r" % (trace[:40], trace[-60:]))
check(without.stderr == NO_TERMINAL and without.returncode == 1,
      "standard error %r, exit code %d" % (without.stderr, without.returncode))
check(trace.count(b"\n") > 5000, "a trace of only %d lines" % trace.count(b"\n"))

q = Quorel([binary, "LIB.LIB", "/d"], cwd=where)
try:
    q.wait_text(24, bars.MAIN, timeout=30)
    before_screen = q.raw[:q.raw.find(b"\x1b")]
    expected = trace.replace(b"\n", b"\r\n")
    check(before_screen == expected,
          "before the screen was taken the terminal got %d bytes, not the pipe's %d"
          % (len(before_screen), len(expected)))
    q.send(F10)
    code = q.wait_exit(5.0)
    check(code == 0, "exit code %r" % code)
    check(q.raw.count(b"Please wait") == 1, "the trace came twice, or after the viewer")
finally:
    q.close()
    for name in os.listdir(where):
        os.remove(os.path.join(where, name))
    os.rmdir(where)
print("ok")
