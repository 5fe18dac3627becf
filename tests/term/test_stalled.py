"""A terminal that stops reading (a stalled ssh link, a frozen emulator): the
viewer is kept busy drawing until its output queue is full and it waits in a
write, the reader still not reading. Then each of SIGTERM, SIGHUP and SIGINT
ends it by the signal within a few seconds (a handler that waited for the
terminal would wait for ever), and once the terminal reads again the reset
bytes reach it: the modes are given back. SIGTSTP on the stalled link stops
the viewer with the terminal given back in the same way, and SIGCONT, with
the terminal reading again, draws the whole screen anew."""
import fcntl
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

from harness import Quorel, args, check, mklib, without_status

binary, _ = args()
# A library of many pages of lines, so that each page key redraws the screen.
work = tempfile.mkdtemp(prefix="quorel-stalled-")
lib = os.path.join(work, "many.lib")
subprocess.run([mklib(binary), "--generate", "400", "4", "0", lib], check=True, timeout=30,
               stdout=subprocess.DEVNULL)

PAGE_KEYS = [b"\x1b[6~", b"\x1b[5~"]  # PgDn and PgUp: most of the screen drawn anew


def queued(fd):
    """Bytes waiting to be read on `fd`."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def stall(q, what):
    """Sends page keys without reading until the program waits in a write:
    nothing more reaches the reader's side and the keys pile up unread on
    the program's side."""
    end = time.monotonic() + 20
    steady_since, last = None, -1
    n = 0
    while time.monotonic() < end:
        q.send(PAGE_KEYS[n % 2])
        n += 1
        time.sleep(0.01)
        now = queued(q.master)
        if now == last and queued(q.slave) > 0:
            steady_since = steady_since or time.monotonic()
            if time.monotonic() - steady_since > 0.5:
                return now
        else:
            steady_since = None
        last = now
    raise AssertionError("%s: the output never stalled (%d bytes queued)" % (what, last))


def drain(q):
    """The terminal reads again: everything queued goes to the screen."""
    while q.pump(0.2):
        pass


def start():
    q = Quorel([binary, lib], job=True, kitty=True)
    q.wait_text(24, " 1Help")
    q.wait_text(0, "Record 1 /")
    q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="kitty flags pushed")
    return q


try:
    results = []
    for name in ("SIGTERM", "SIGHUP", "SIGINT"):
        sig = getattr(signal, name)
        q = start()
        try:
            full = stall(q, name)
            sent = time.monotonic()
            q.signal(sig)
            code, _ = q.reap(5.0)
            took = time.monotonic() - sent
            check(code is not None, "%s on a stalled terminal: the program did not end" % name)
            # The job leader ends as the program did.
            check(code == -sig, "%s: ended by the signal, got %r" % (name, code))
            drain(q)
            problems = q.modes_restored()
            check(not problems, "after %s on a stalled terminal: %s" % (name, "; ".join(problems)))
            results.append("%s %.2f s (%d bytes queued)" % (name, took, full))
        finally:
            q.close()

    q = start()
    try:
        stall(q, "SIGTSTP")
        sent = time.monotonic()
        q.signal(signal.SIGTSTP)
        end = sent + 5
        while q.state() not in ("T", None) and time.monotonic() < end:  # None: no /proc
            time.sleep(0.02)
        took = time.monotonic() - sent
        check(q.state() in ("T", None), "SIGTSTP on a stalled terminal: the program did not stop")
        drain(q)
        problems = q.modes_restored()
        check(not problems, "after SIGTSTP on a stalled terminal: " + "; ".join(problems))
        results.append("SIGTSTP %.2f s" % took)
        q.screen.alt[:] = q.screen._blank()
        q.screen.main[:] = q.screen._blank()
        q.signal(signal.SIGCONT)
        q.wait_for(lambda s: s.modes.get(1049) and "Record " in s.text(0) and " 1Help" in s.text(24),
                   what="the whole screen again after SIGCONT")
        # The keys that piled up meanwhile are answered; the screen settles.
        time.sleep(0.5)
        drain(q)
        settled = without_status(q.screen)
        q.send(b"\x1b")
        check(q.wait_exit(5.0) == 0, "exit code after the resume")
        check(not q.modes_restored(), "after the quit: " + "; ".join(q.modes_restored()))
        check(any("Record" in row for row in settled), "the list drawn after the resume")
    finally:
        q.close()
finally:
    shutil.rmtree(work, ignore_errors=True)
print("ended on a stalled terminal:", ", ".join(results))
print("ok")
