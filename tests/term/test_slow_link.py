"""A slow line (the link of tests/term/delayline.py, carrying the program's
bytes at a line's rate): after a burst of keys the frames sent meanwhile are
merged, and the screen ends exactly as the same keys leave it on a fast
terminal. Correctness only; the timing targets are bench/bench_pty.py's."""
import shutil
import time

import keys
from delayline import DelayedQuorel
from harness import args, check, without_status

BYTES_PER_SECOND = 2400  # a 24000-baud line
TICK = 0.01  # the screen is compared this often
# Down through the window and beyond it, pages both ways, a few Ups: 45 keys.
BURST = [b"\x1bOR"] + [b"\x1b[B"] * 30 + [b"\x1b[6~"] * 3 + [b"\x1b[A"] * 8 + [b"\x1b[5~"] * 3

binary, _ = args()


def picture(q):
    """The screen, the free memory and the clock left out."""
    return without_status(q.screen)


def final_screen(where, name, rate):
    """The screen after the burst, carried at `rate` bytes a second (None: at
    once); waits until the program has sent nothing new for a second and a
    half (the clock's frames aside); answers (the screen, the bytes sent)."""
    q = DelayedQuorel([binary, name], 0.0, rate=rate, cwd=where)
    try:
        q.wait_text(24, keys.BAR)
        q.wait_text(0, "Record 1 /")
        for k in BURST:
            q.send(k)
            q.run_link(0.02)
        last, still_since = picture(q), time.monotonic()
        deadline = time.monotonic() + 60
        while time.monotonic() - still_since < 1.5:
            check(time.monotonic() < deadline, "the screen never settled:\n" + q.screen.dump())
            q.pump(TICK)
            now = picture(q)
            if now != last:
                last, still_since = now, time.monotonic()
        return last, len(q.raw)
    finally:
        q.close()


where, name = keys.make_library(binary)
try:
    fast, fast_bytes = final_screen(where, name, None)
    slow, slow_bytes = final_screen(where, name, BYTES_PER_SECOND)
    check("Record 1 /" not in fast[0], "the burst moved nothing:\n" + "\n".join(fast))
    wrong = [r for r in range(25) if slow[r] != fast[r]]
    check(not wrong, "the slow terminal's screen differs in rows %s:\n%s\nwanted:\n%s" %
          (wrong, "\n".join(slow), "\n".join(fast)))
    # Frames merged: the slow terminal was sent less than the fast one.
    check(slow_bytes < fast_bytes, "%d bytes to the slow terminal, %d to the fast one" %
          (slow_bytes, fast_bytes))
finally:
    shutil.rmtree(where, ignore_errors=True)
print("ok")
