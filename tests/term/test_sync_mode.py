"""Synchronized output (mode 2026) brackets the frames only where the
terminal's answer to the mode query says it knows the mode: not where it
answers the device attributes alone (st, which complains of each bracket)."""
from harness import Quorel, args, check

BEGIN, END = "\x1b[?2026h", "\x1b[?2026l"

binary, lib = args()

for knows in (True, False):
    q = Quorel([binary, lib], sync=knows)
    try:
        q.wait_text(24, " 1Help")
        check("\x1b[?2026$p" in q.screen.seen, "no mode query")
        mark = len(q.screen.seen)
        q.send(b"\x1b[B")  # Down: a frame after the answers have come
        q.wait_text(0, "Record 2 /")
        later = q.screen.seen[mark:]
        check((BEGIN in later and END in later) == knows,
              "knows mode 2026: %s, frames bracketed: %s" % (knows, BEGIN in later))
        q.send(b"\x1b")
        check(q.wait_exit(3.0) == 0, "exit code")
    finally:
        q.close()
print("ok")
