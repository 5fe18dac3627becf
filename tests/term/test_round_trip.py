"""A link with a long round trip is no slow line (ssh across a WAN): over
150 ms, once the program has seen a few answers, a page key's screen comes in
one frame, not cut into parts that each wait a round trip; quitting with Esc
or F10 leaves no answer for the shell, which reads exactly what is typed
after; an answer whose Esc comes well before its rest does not quit the
viewer; on a slow line a terminal that stops answering is given up on within
a few round trips. Correctness, with generous bounds; the timings are
bench/bench_pty.py's."""
import os
import re
import shlex
import shutil
import subprocess
import time
import traceback

import keys
from delayline import DelayedQuorel
from harness import args, check, mklib, without_status

binary, _ = args()
PGDN, PGUP, DOWN, ESC = b"\x1b[6~", b"\x1b[5~", b"\x1b[B", b"\x1b"
F3, F10 = b"\x1bOR", b"\x1b[21~"
FRAME = b"\x1b[?2026h"
MOVE = re.compile(rb"\x1b\[(\d+);\d+H")
RECORD = re.compile(r"Record (\d+) /")


def list_frames(data):
    """The frames in `data` that draw in the list window (rows 3 to 23); a
    clock tick's draws on row 0 only."""
    return [f for f in data.split(FRAME)[1:]
            if any(3 <= int(r) <= 23 for r in MOVE.findall(f))]


def record(q):
    m = RECORD.search(q.screen.text(0))
    return int(m.group(1)) if m else None


def start(argv, round_trip, **kw):
    """The program behind the link, its first screen drawn and a few clock
    ticks answered, so that the link is measured."""
    q = DelayedQuorel(argv, round_trip, cwd=where, **kw)
    q.wait_text(24, keys.BAR, timeout=10)
    q.wait_text(0, "Record 1 /", timeout=10)
    q.run_link(2.5)
    return q


def settled(q, quiet=0.6, timeout=20):
    """Runs the link until the screen (the clock masked) has not changed for
    `quiet` seconds."""
    last, since, end = without_status(q.screen), time.monotonic(), time.monotonic() + timeout
    while time.monotonic() - since < quiet:
        check(time.monotonic() < end, "the screen never settled:\n" + q.screen.dump())
        q.pump(0.05)
        now = without_status(q.screen)
        if now != last:
            last, since = now, time.monotonic()
    return last


def pages_whole():
    q = start([binary, wide], 0.15)
    try:
        q.send(F3)
        settled(q)
        for key in (PGDN, PGDN, PGDN, PGUP):
            before, was = len(q.raw), record(q)
            q.send(key)
            q.wait_for(lambda s: record(q) != was, timeout=10, what="the page key's screen")
            settled(q)
            frames = list_frames(q.raw[before:])
            check(len(frames) == 1, "a page key over a 150 ms round trip came in %d frames "
                  "(sizes %s): the round trip was taken for a slow line" %
                  (len(frames), [len(f) for f in frames]))
        q.send(F10)
        check(q.wait_exit(10) == 0, "exit code after F10")
    finally:
        q.close()


def quit_clean(quit_key, label, round_trip):
    """The viewer run by a shell that reads a line after it: after the quit
    the line typed is all the shell gets, as hex digits."""
    command = ("%s %s; read line; printf 'got:'; printf '%%s' \"$line\" | od -An -tx1 | "
               "tr -d ' \\n'; echo" % (shlex.quote(binary), shlex.quote(name)))
    q = start(["sh", "-c", command], round_trip)
    try:
        q.send(DOWN)
        q.wait_text(0, "Record 2 /", timeout=10)
        q.send(quit_key)
        q.wait_for(lambda s: not s.modes.get(1049, False), timeout=10, what="the viewer gone")
        q.run_link(2 * round_trip + 0.5)
        typed = b"echo CLEAN"
        q.send(typed + b"\r")
        q.wait_for(lambda s: any("got:" in s.text(r) for r in range(s.rows)), timeout=10,
                   what="the shell's line")
        q.run_link(0.2)
        got = [s.split("got:", 1)[1].strip() for s in q.screen.dump().split("\n") if "got:" in s]
        check(got == [typed.hex()], "after %s over a %d ms round trip the shell read %r, "
              "not %r" % (label, round_trip * 1000, got, typed.hex()))
        check(q.wait_exit(10) == 0, "the shell's exit code")
    finally:
        q.close()


def split_answers():
    """Every answer's Esc 100 ms before its rest, four times the Esc delay."""
    q = start([binary, name], 0.0, split=0.1)
    try:
        for n in range(2, 6):
            q.send(DOWN)
            q.wait_text(0, "Record %d /" % n, timeout=10)
            q.run_link(0.3)
        check(q.proc.poll() is None, "an answer whose Esc came before its rest quit the viewer")
        check(q.screen.modes.get(1049), "the viewer left its screen")
        q.send(F10)
        check(q.wait_exit(10) == 0, "exit code after F10")
    finally:
        q.close()


def stops_answering():
    """115200 baud: frames wait for the line; once the terminal no longer
    answers, a second page still comes within a few seconds (before, the
    wait was ten)."""
    q = start([binary, wide], 0.02, rate=11520)
    try:
        q.send(F3)
        settled(q)
        q.answer = False
        q.send(PGDN)
        q.wait_for(lambda s: record(q) != 1, timeout=10, what="the first page")
        was = record(q)
        q.send(PGDN)
        sent = time.monotonic()
        q.wait_for(lambda s: record(q) != was, timeout=10, what="the second page")
        took = time.monotonic() - sent
        check(took < 5, "the second page came %.1f s after its key" % took)
        q.send(F10)
        check(q.wait_exit(15) == 0, "exit code after F10")
    finally:
        q.close()


def make_wide(where):
    """A library of long public names: with every module unfolded (F3) a
    page draws most of the window's cells, about 1.5 KB."""
    recipe = []
    for m in range(60):
        recipe.append("module WIDE%02d.C" % m)
        recipe += ["public _%s_%02d_%d" % ("wide_public_name_" * 3, m, k) for k in range(4)]
    with open(os.path.join(where, "wide.txt"), "w") as f:
        f.write("\n".join(recipe) + "\n")
    subprocess.run([mklib(binary), "wide.txt", "wide.lib"], cwd=where, check=True, timeout=30,
                   stdout=subprocess.DEVNULL)
    return "wide.lib"


where, name = keys.make_library(binary)
wide = make_wide(where)
try:
    # Each case in a process of its own, all at once.
    cases = ((pages_whole, ()), (quit_clean, (ESC, "Esc", 0.15)), (quit_clean, (F10, "F10", 0.3)),
             (split_answers, ()), (stops_answering, ()))
    children = {}
    for case, arguments in cases:
        pid = os.fork()
        if pid == 0:
            try:
                case(*arguments)
                os._exit(0)
            except BaseException:
                traceback.print_exc()
                os._exit(1)
        children[pid] = case.__name__ + "".join(" " + a for a in arguments if isinstance(a, str))
    failed = [what for pid, what in children.items() if os.waitpid(pid, 0)[1] != 0]
    check(not failed, "failed: " + ", ".join(failed))
finally:
    shutil.rmtree(where, ignore_errors=True)
print("ok")
