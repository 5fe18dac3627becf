"""The mouse on a pseudo-terminal as the PC's driver gave it: a click made
while a popup waits for its key is gone once the popup has closed, and so is
a wheel notch there; a click outside the 80x25 screen (in a larger window) is
no click; a held button repeats about six times a second."""
import re
import shutil
import time

import bars
from harness import Quorel, args, check
import keys

HELP = "About Quorel"


def shown(text):
    return lambda s: any(text in s.text(r) for r in range(s.rows))


def gone(text):
    return lambda s: not any(text in s.text(r) for r in range(s.rows))


def record(s):
    m = re.search(r"Record (\d+) / (\d+)", s.text(0))
    return (int(m.group(1)), int(m.group(2))) if m else None


def still_running(q, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        q.pump(0.02)
    return q.proc.poll() is None


binary, _ = args()
where, lib = keys.make_library(binary)
try:
    # A click on "0Quit" and a wheel notch while the help popup waits: its
    # closing key closes it, and nothing else happens afterwards.
    q = Quorel([binary, lib], cols=100, rows=30, cwd=where)
    try:
        q.wait_text(24, bars.MAIN)
        q.wait_text(0, "Record 1 / %d " % keys.TOTAL)
        q.send(b"\x1bOP")
        q.wait_for(shown(HELP), what="the help popup")
        q.click(76, 24)
        q.send(b"\x1b[<65;40;10M")
        check(still_running(q, 0.3), "a click during the popup acted at once")
        q.wait_for(shown(HELP), what="the popup still up after the click and the wheel")
        q.send(b"\r")
        q.wait_for(gone(HELP), what="the popup closed by its key")
        check(still_running(q, 0.5), "the click made during the popup quit afterwards")
        check(record(q.screen) == (1, keys.TOTAL), "the cursor moved: %r" % (record(q.screen),))

        # Outside the screen: right of the key bar (F10 if taken as the edge
        # cell), below it (F1), right of the list (the scroll bar: Down).
        for col, row in ((85, 24), (10, 27), (90, 20), (99, 29)):
            q.click(col, row)
        check(still_running(q, 0.5), "a click outside the screen quit")
        check(gone(HELP)(q.screen), "a click below the screen opened the help")
        check(record(q.screen) == (1, keys.TOTAL), "a click right of the list moved the cursor")

        # Inside, the same clicks act: the scroll bar below its thumb is Down.
        q.click(79, 20)
        q.wait_text(0, "Record 2 / ")

        # Held on the scroll bar for two seconds: about six Downs a second.
        q.send(b"\x1b[<0;80;21M")
        time.sleep(2.0)
        q.send(b"\x1b[<0;80;21m")
        time.sleep(0.3)
        while q.pump(0.05):
            pass
        moved = record(q.screen)[0] - 2
        check(9 <= moved <= 18, "a held button repeated %d times in 2 s" % moved)

        q.send(b"\x1b")
        check(q.wait_exit(2.0) == 0, "exit code")
        problems = q.modes_restored()
        check(not problems, "; ".join(problems))
    finally:
        q.close()
finally:
    shutil.rmtree(where, ignore_errors=True)
print("ok")
