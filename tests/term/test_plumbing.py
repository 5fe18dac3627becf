"""Where the viewer draws: standard output redirected to a file still shows it
on the terminal; no terminal at all gives one line and exit code 1; a window
too small shows a notice until it is resized."""
import os
import subprocess
import tempfile

from harness import Quorel, args, check

binary, lib = args()

with tempfile.TemporaryFile() as out:
    q = Quorel([binary, lib], stdout=out)
    try:
        q.wait_text(24, " 1Help")
        q.send(b"\x1b")
        check(q.wait_exit(2.0) == 0, "exit code")
        problems = q.modes_restored()
        check(not problems, "; ".join(problems))
    finally:
        q.close()
    out.seek(0)
    check(b"\x1b[" not in out.read(), "no screen output in the file")

r = subprocess.run([binary, lib], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                   stderr=subprocess.STDOUT, start_new_session=True, timeout=10)
lines = [l for l in r.stdout.decode("utf-8", "replace").splitlines() if "terminal" in l]
check(r.returncode == 1, "exit code %d without a terminal" % r.returncode)
check(len(lines) == 1, "one line about the terminal: %r" % r.stdout)

q = Quorel([binary, lib], cols=60, rows=20)
try:
    q.wait_text(0, "80x25")
    q.resize(80, 25)
    q.wait_text(24, " 1Help")
    q.wait_text(0, "Record 1 /")
    q.resize(100, 30)
    q.wait_text(24, " 1Help")
    q.wait_for(lambda s: s.text(27).strip() == "" and s.text(5)[80:].strip() == "",
               what="the rest of the window clear")
    q.send(b"\x1b")
    check(q.wait_exit(2.0) == 0, "exit code")
finally:
    q.close()
print("ok")
