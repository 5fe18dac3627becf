"""A session on a pseudo-terminal: the first frame, whole with row 0's status,
function keys, clicks on the key bar and the scroll bar, and Esc quitting at
once with the terminal given back."""
import re
import time

import bars
from harness import STATUS_COLUMN, Quorel, Screen, args, check

binary, lib = args()
q = Quorel([binary, lib])
try:
    q.wait_text(24, bars.MAIN)
    q.wait_text(0, "Record 1 / 7 ")
    s = q.screen
    check(s.modes.get(1049) and s.modes.get(25) is False, "alternate screen, cursor hidden")
    check(all(s.modes.get(m) for m in (1000, 1006, 2004)), "mouse reports and paste on")
    check("Vellumark" in s.text(0), "title on row 0")
    check(lib in s.text(1), "the path on the frame's top edge")
    check(s.text(1)[0] == "\u250c" and s.text(23)[0] == "\u2514", "frame corners")
    # The first frame is the whole screen: the free memory and the clock on
    # row 0 come in it with the list and the key bar, not in a later frame.
    end = q.raw.find(b"\x1b[?2026l")
    check(end >= 0, "the first frame in synchronized-output brackets")
    first = Screen(80, 25)
    first.feed(q.raw[:end])
    check(re.fullmatch(r"[ \d]{3} Kb [ \d]\d:\d\d:\d\d", first.text(0)[STATUS_COLUMN:]),
          "the first frame's row 0 holds the status: %r" % first.text(0))
    check("Record 1 / 7 " in first.text(0) and " 1Help" in first.text(24),
          "the first frame holds the list's counter and the key bar")

    q.send(b"\x1bOP")  # F1: the help popup
    q.wait_for(lambda s: any("About Quorel" in s.text(r) for r in range(25)), what="help")
    q.send(b"\r")
    q.wait_for(lambda s: not any("About Quorel" in s.text(r) for r in range(25)), what="no help")

    q.click(3, 24)  # key bar slot 0: F1 again
    q.wait_for(lambda s: any("About Quorel" in s.text(r) for r in range(25)), what="help by click")
    q.send(b"\r")
    q.wait_for(lambda s: not any("About Quorel" in s.text(r) for r in range(25)), what="no help")

    q.click(10, 24)  # the "2Info" slot: F2
    q.wait_for(lambda s: any("More Info" in s.text(r) for r in range(25)), what="info by click")
    q.send(b"\r")
    q.wait_for(lambda s: not any("More Info" in s.text(r) for r in range(25)), what="no info")

    q.click(79, 20)  # the scroll bar below its thumb: Down
    q.wait_text(0, "Record 2 /")
    q.send(b"\x1b[B")  # Down by key
    q.wait_text(0, "Record 3 /")

    start = time.monotonic()
    q.send(b"\x1b")
    code = q.wait_exit(2.0)
    took = time.monotonic() - start
    check(code == 0, "exit code %r" % code)
    check(took < 0.5, "Esc took %.3f s" % took)
    problems = q.modes_restored()
    check(not problems, "; ".join(problems))
finally:
    q.close()
print("ok")
