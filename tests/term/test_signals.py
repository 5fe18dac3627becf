"""Signals from outside, a table of them: each signal whose default action
ends the program (and a crash signal sent with kill) gives the terminal back
in its original modes, compared before and after as `stty -g` prints them and
as the terminal's own mode table holds them, and then ends the program by
that signal. SIGXFSZ is ignored, and so is a signal that was ignored when the
program started (nohup, a background job). SIGTSTP, SIGTTIN and SIGTTOU
give the terminal back and really stop the program, SIGCONT takes the terminal
again (raw modes too) and draws the whole screen anew; under a file-size limit the report's write fails instead
of the program being killed."""
import os
import shutil
import signal
import sys
import tempfile

from harness import Quorel, args, check, skip, stty_settings, without_status

binary, lib = args()
if shutil.which("stty") is None:
    skip("stty is missing")

# A terminal's private modes as it starts: autowrap and the cursor on, the
# rest (alternate screen, every mouse and report mode) off.
MODE_DEFAULTS = {7: True, 25: True}

# Starts the program with some signals ignored and a file-size limit, as a
# shell under nohup or ulimit -f would. Python ignores SIGPIPE and SIGXFSZ for
# itself; the program gets them back at their defaults.
WRAPPER = r"""
import os, resource, signal, sys
for name in ("SIGPIPE", "SIGXFSZ"):
    signal.signal(getattr(signal, name), signal.SIG_DFL)
ignored, limit = sys.argv[1], int(sys.argv[2])
for name in filter(None, ignored.split(",")):
    signal.signal(getattr(signal, name), signal.SIG_IGN)
if limit:
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
os.execv(sys.argv[3], sys.argv[3:])
"""


def start(argv, ignored="", limit=0, cwd=None):
    wrapped = [sys.executable, "-c", WRAPPER, ignored, str(limit)] + argv
    q = Quorel(wrapped, kitty=True, stty=True, cwd=cwd)
    q.wait_text(24, " 1Help")
    q.wait_text(0, "Record 1 /")
    q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="kitty flags pushed")
    check(q.screen.modes.get(1049) and q.screen.modes.get(1000), "terminal taken")
    return q


def given_back(q, what):
    problems = q.modes_restored()
    after = stty_settings(q.slave)
    if after != q.stty_before:
        problems.append("stty -g was %s, is %s" % (q.stty_before, after))
    for mode, on in sorted(q.screen.modes.items()):
        if on != MODE_DEFAULTS.get(mode, False):
            problems.append("mode %d left %s" % (mode, "on" if on else "off"))
    check(not problems, "after %s: %s" % (what, "; ".join(problems)))


def quit_by_esc(q, what):
    q.send(b"\x1b")
    code = q.wait_exit(2.0)
    check(code == 0, "%s: exit code %r" % (what, code))


ENDING = ["SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL",
          "SIGABRT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGPIPE", "SIGXCPU", "SIGTRAP",
          "SIGVTALRM", "SIGPROF", "SIGSYS", "SIGIO", "SIGPWR", "SIGSTKFLT", "SIGRTMIN",
          "SIGRTMAX"]
# (signal, signals ignored at the start, whether it ends the program)
TABLE = [(name, "", True) for name in ENDING if hasattr(signal, name)] + [
    ("SIGXFSZ", "", False),
    ("SIGHUP", "SIGHUP", False),
    ("SIGUSR1", "SIGUSR1", False),
]

for name, ignored, ends in TABLE:
    sig = getattr(signal, name)
    what = name + (" (ignored from the start)" if ignored else "")
    q = start([binary, lib], ignored)
    try:
        q.signal(sig)
        if ends:
            code = q.wait_exit(2.0)
            # A sanitizer's handler, which the program hands a crash signal on
            # to, reports and exits on its own.
            sanitized = b"Sanitizer" in q.raw and code == 1
            check(code == -sig or sanitized, "%s: ended by the signal, got %r" % (what, code))
        else:
            q.send(b"\x1b[B")
            q.wait_text(0, "Record 2 /")
            check(q.proc.poll() is None, what + ": the program ended")
            quit_by_esc(q, what)
        given_back(q, what)
    finally:
        q.close()

# A file-size limit below the report's size, SIGXFSZ at its default action
# when the program starts: the write fails and says so, the program goes on,
# no part of the report is left, and Esc quits normally.
work = tempfile.mkdtemp(prefix="quorel-fsize-")
try:
    shutil.copy(lib, os.path.join(work, "lib.lib"))
    q = start([binary, "lib.lib"], limit=100, cwd=work)
    try:
        q.send(b"\x1b[20~")  # F9
        q.wait_for(lambda s: "not written" in s.text(9), what="the error box of the failed write")
        check(q.proc.poll() is None, "killed by the file-size limit")
        q.send(b"\x1b")  # closes the box
        q.wait_for(lambda s: "not written" not in s.text(9), what="the list again")
        quit_by_esc(q, "the report past the file-size limit")
        given_back(q, "the report past the file-size limit")
        check(os.listdir(work) == ["lib.lib"], "files left: %s" % os.listdir(work))
    finally:
        q.close()
finally:
    shutil.rmtree(work, ignore_errors=True)

# SIGTTIN and SIGTTOU (sent by hand, or met by a read or a mode change from
# the background) are treated as SIGTSTP.
for name in ("SIGTSTP", "SIGTTIN", "SIGTTOU"):
    q = Quorel([binary, lib], job=True, stty=True)
    try:
        q.wait_text(24, " 1Help")
        q.wait_text(0, "Record 1 /")
        q.send(b"\x1b[B")
        q.wait_text(0, "Record 2 /")
        before = without_status(q.screen)
        q.signal(getattr(signal, name))
        q.wait_for(lambda s: not s.modes.get(1049) and q.state() in ("T", None),  # None: no /proc
                   what=name + ": the main screen and the program stopped")
        problems = q.modes_restored()
        after = stty_settings(q.slave)
        if after != q.stty_before:
            problems.append("stty -g was %s, is %s" % (q.stty_before, after))
        check(not problems, "after %s: %s" % (name, "; ".join(problems)))
        # Whatever the terminal showed meanwhile is gone.
        q.screen.alt[:] = q.screen._blank()
        q.screen.main[:] = q.screen._blank()
        q.signal(signal.SIGCONT)
        q.wait_for(lambda s: s.modes.get(1049) and without_status(s) == before,
                   what=name + ": the whole screen again after SIGCONT")
        check(not q.screen.modes.get(25, True) and q.screen.modes.get(1000),
              name + ": modes taken again")
        check(stty_settings(q.slave) != q.stty_before, name + ": raw modes taken again")
        q.send(b"\x1b[B")  # and it still answers keys
        q.wait_text(0, "Record 3 /")
        q.send(b"\x1b")
        check(q.wait_exit(2.0) == 0, name + ": exit code after the resume")
        problems = q.modes_restored()
        check(not problems, name + ", after the quit: " + "; ".join(problems))
    finally:
        q.close()
print("ok")
