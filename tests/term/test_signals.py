"""Signals from outside: each ending signal (and a crash signal sent with
kill) gives the terminal back in its original modes and then ends the program
by that signal; SIGTSTP gives the terminal back and really stops the program,
SIGCONT takes the terminal again and draws the whole screen anew."""
import signal

from harness import Quorel, args, check

binary, lib = args()

for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV,
            signal.SIGABRT):
    name = signal.Signals(sig).name
    q = Quorel([binary, lib], kitty=True)
    try:
        q.wait_text(24, " 1Help")
        q.wait_text(0, "Record 1 /")
        q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="kitty flags pushed")
        check(q.screen.modes.get(1049) and q.screen.modes.get(1000), name + ": terminal taken")
        q.signal(sig)
        code = q.wait_exit(2.0)
        check(code == -sig, "%s: ended by the signal, got %r" % (name, code))
        problems = q.modes_restored()
        check(not problems, "after %s: %s" % (name, "; ".join(problems)))
    finally:
        q.close()


def frame(s):
    """The screen without the clock and the memory counter on row 0."""
    return [s.text(0)[:60]] + [s.text(r) for r in range(1, 25)]


q = Quorel([binary, lib], job=True)
try:
    q.wait_text(24, " 1Help")
    q.wait_text(0, "Record 1 /")
    q.send(b"\x1b[B")
    q.wait_text(0, "Record 2 /")
    before = frame(q.screen)
    q.signal(signal.SIGTSTP)
    q.wait_for(lambda s: not s.modes.get(1049) and q.state() in ("T", None),  # None: no /proc
               what="the main screen and the program stopped")
    problems = q.modes_restored()
    check(not problems, "after SIGTSTP: " + "; ".join(problems))
    # Whatever the terminal showed meanwhile is gone.
    q.screen.alt[:] = q.screen._blank()
    q.screen.main[:] = q.screen._blank()
    q.signal(signal.SIGCONT)
    q.wait_for(lambda s: s.modes.get(1049) and frame(s) == before,
               what="the whole screen again after SIGCONT")
    check(not q.screen.modes.get(25, True) and q.screen.modes.get(1000), "modes taken again")
    q.send(b"\x1b[B")  # and it still answers keys
    q.wait_text(0, "Record 3 /")
    q.send(b"\x1b")
    check(q.wait_exit(2.0) == 0, "exit code after the resume")
    problems = q.modes_restored()
    check(not problems, "after the quit: " + "; ".join(problems))
finally:
    q.close()
print("ok")
