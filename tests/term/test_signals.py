"""Signals: SIGTSTP gives the terminal back and SIGCONT takes it again with a
full redraw; SIGTERM restores the terminal and ends the program by the
signal."""
import signal

from harness import Quorel, args, check

binary, lib = args()
q = Quorel([binary, lib])
try:
    q.wait_text(24, " 1Help")
    q.proc.send_signal(signal.SIGTSTP)
    q.wait_for(lambda s: not s.modes.get(1049), what="main screen after SIGTSTP")
    problems = q.modes_restored()
    check(not problems, "after SIGTSTP: " + "; ".join(problems))
    q.proc.send_signal(signal.SIGCONT)
    q.wait_for(lambda s: s.modes.get(1049), what="alternate screen after SIGCONT")
    q.wait_text(24, " 1Help")
    q.wait_text(0, "Record 1 /")

    q.proc.send_signal(signal.SIGTERM)
    code = q.wait_exit(2.0)
    check(code == -signal.SIGTERM, "ended by SIGTERM, got %r" % code)
    problems = q.modes_restored()
    check(not problems, "after SIGTERM: " + "; ".join(problems))
finally:
    q.close()
print("ok")
