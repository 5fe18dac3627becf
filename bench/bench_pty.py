#!/usr/bin/env python3
"""Whole-process benchmark: runs the built quorel on an 80x25 pseudo-terminal,
measures what the terminal sees, and holds it against the targets a user
notices.

  bench_pty.py --quorel build/quorel --mklib build/bench/bench_mklib
               [--readfile build/bench/bench_readfile] [--floor build/bench/bench_floor]
               [--core build/bench/bench_core] [--shared-libs ../shared/libs]
               [--idle SECONDS] [--starts N] [--keys N] [--runs N] [--no-slow]
               [--start-only]

With --core, the in-process benchmark program runs first and prints its
figures (no targets), so one command gives everything.

A frame is the bytes between CSI ? 2026 h and CSI ? 2026 l (synchronized
output); the program sends one whenever it looks for input and the screen
has changed. Links with a round trip (tests/term/delayline.py: every byte
delayed by half of it each way, 1 Mbit/s) time page keys to their whole
screen; slow links are the same link without a delay at a line's rate (the
screen kept by the terminal model of tests/term/harness.py): Down held for
3 s, then the time until that screen is right. Every target is printed with
its figure and "ok" or "MISSED"; the exit status is 1 when any is missed, and the missed ones are named last.
"""
import argparse
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "term"))
from harness import STATUS_COLUMN, Screen, without_status  # noqa: E402
from delayline import DelayedQuorel  # noqa: E402

FRAME_BEGIN = b"\x1b[?2026h"
FRAME_END = b"\x1b[?2026l"
DEVICE_ATTRS_QUERY = b"\x1b[c"
STATUS_QUERY = b"\x1b[5n"
SYNC_MODE_QUERY = b"\x1b[?2026$p"

KEY_DOWN = b"\x1b[B"
KEY_UP = b"\x1b[A"
KEY_PGDN = b"\x1b[6~"
KEY_PGUP = b"\x1b[5~"
KEY_HOME = b"\x1b[H"
KEY_F3 = b"\x1bOR"
KEY_F7 = b"\x1b[18~"
KEY_F9 = b"\x1b[20~"
KEY_F10 = b"\x1b[21~"
KEY_ENTER = b"\r"

# The largest library the viewer opens and shows in full (bench/shapes.h):
# with every public unfolded it lists this many lines.
LARGEST = "largest.lib"
LARGEST_LINES = 12287
NO_HIT_TEXT = b"zqzqzq"  # no name of it holds a Q
WINDOW_ROWS = 21  # rows 2 to 22 show lines
CURSOR_TO = re.compile(rb"\x1b\[(\d+);\d+H")  # a frame's moves, rows counted from 1
STATUS = re.compile(r"[ \d]{3} Kb [ \d]\d:\d\d:\d\d")  # free memory and clock, row 0


def draws_list(frame):
    """Whether a frame draws in the list window: what a cursor key changes,
    and a clock tick, on row 0, does not."""
    return any(3 <= int(row) <= 23 for row in CURSOR_TO.findall(frame))


def spawn(argv, env):
    """Forks argv on a new pty of 80x25; returns (pid, master fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid, fd


class Session:
    """One quorel process on a pty, with the terminal's side of the talk (or
    any other program, given as argv)."""

    def __init__(self, quorel, library, options, env, argv=None):
        self.start = time.perf_counter()
        argv = argv or [quorel, library] + ([options] if options else [])
        self.pid, self.fd = spawn(argv, env)
        self.pending = b""  # bytes read and not yet taken as frames
        self.tail = b""  # the last bytes read, where a query may have begun
        self.received = b""  # every byte read, from the start

    def _answer(self, data):
        # A terminal answers the mode query (it knows mode 2026), the device
        # attributes and every status request, also one split between reads.
        seen = self.tail + data
        for query, reply in ((SYNC_MODE_QUERY, b"\x1b[?2026;2$y"),
                             (DEVICE_ATTRS_QUERY, b"\x1b[?62;22c"), (STATUS_QUERY, b"\x1b[0n")):
            at = seen.find(query)
            while at >= 0:
                if at + len(query) > len(self.tail):
                    os.write(self.fd, reply)
                at = seen.find(query, at + 1)
        self.tail = seen[-(len(SYNC_MODE_QUERY) - 1):]

    def read_some(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise EOFError
        self._answer(data)
        self.pending += data
        self.received += data
        return True

    def next_frame(self, timeout=5.0):
        """Waits for the end of the next frame; returns (its bytes, the time
        its last byte arrived) or (None, None) when none comes in time."""
        deadline = time.perf_counter() + timeout
        while True:
            end = self.pending.find(FRAME_END)
            if end >= 0:
                begin = self.pending.rfind(FRAME_BEGIN, 0, end)
                frame = self.pending[begin if begin >= 0 else 0: end + len(FRAME_END)]
                self.pending = self.pending[end + len(FRAME_END):]
                return frame, time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0 or not self.read_some(left):
                return None, None

    def frame_holding(self, text, timeout=10.0):
        """Waits for the frame that holds `text`; returns (frame, time)."""
        while True:
            frame, t = self.next_frame(timeout)
            if frame is None or text in frame:
                return frame, t

    def drain(self, quiet=0.05):
        """Reads until nothing comes for `quiet` seconds; drops it all."""
        while self.read_some(quiet):
            pass
        self.pending = b""

    def key(self, code, answers=draws_list):
        """Writes one key; returns (the bytes of the first frame that
        `answers` it, seconds to that frame's last byte). What came before the
        key is dropped first, and a frame that does not answer it (a clock
        tick) is passed over."""
        while self.read_some(0):
            pass
        self.pending = b""
        t0 = time.perf_counter()
        os.write(self.fd, code)
        while True:
            frame, t1 = self.next_frame()
            if frame is None:
                return None, None
            if answers(frame):
                return frame, t1 - t0

    def press(self, code):
        """Writes a key that sets up a measure, and drops whatever it draws
        (it may draw nothing: Home on the first line)."""
        os.write(self.fd, code)
        self.drain()

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def quit(self):
        try:
            try:
                os.write(self.fd, KEY_F10)
            except OSError:  # a program that ended on its own
                pass
            deadline = time.perf_counter() + 3
            while time.perf_counter() < deadline:
                try:
                    self.read_some(0.05)
                except EOFError:
                    break
                done, _ = os.waitpid(self.pid, os.WNOHANG)
                if done:
                    self.pid = 0
                    break
        finally:
            if self.pid:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            os.close(self.fd)


class Verdicts:
    """Each target's figure against its limit; remembers the missed ones."""

    def __init__(self):
        self.missed = []

    def check(self, label, value, limit, unit, fmt="{:.2f}"):
        ok = value is not None and value <= limit
        shown = fmt.format(value) if value is not None else "none"
        print(f"{label:<50} {shown:>9} {unit:<6} <= {limit:<6} {'ok' if ok else 'MISSED'}",
              flush=True)
        if not ok:
            self.missed.append(label)

    @staticmethod
    def figure(label, text):
        print(f"{label:<50} {text}", flush=True)


def time_plain_read(readfile, library, env):
    """Seconds from fork to exit of a process that opens, reads and closes
    the library, spawned on a pty the same way."""
    t0 = time.perf_counter()
    pid, fd = spawn([readfile, library], env)
    while True:
        r, _, _ = select.select([fd], [], [], 5)
        try:
            if r and not os.read(fd, 65536):
                break
        except OSError:
            break
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            pid = 0
            break
    t1 = time.perf_counter()
    if pid:
        os.waitpid(pid, 0)
    os.close(fd)
    return t1 - t0


def time_first_frame(quorel, library, options, env, argv=None):
    """Seconds from the fork to the last byte of the frame that makes the
    first screen whole, row 0's free memory and clock included (the first
    frame, unless the status comes in a later one), and every byte the
    terminal was sent up to it."""
    s = Session(quorel, library, options, env, argv)
    screen = Screen(80, 25)
    try:
        seen = 0
        while True:
            frame, t = s.next_frame(timeout=30)
            if frame is None:
                raise RuntimeError(f"no whole first screen from {argv or library}")
            end = s.received.find(FRAME_END, seen) + len(FRAME_END)
            screen.feed(s.received[seen:end])
            seen = end
            if STATUS.fullmatch(screen.text(0)[STATUS_COLUMN:]):
                return t - s.start, s.received[:end]
    finally:
        s.quit()


def floor_ratio(args, env, options, bytes_file, library=LARGEST):
    """The viewer's start to its whole first screen against the floor's,
    which reads the library and writes the same bytes, recorded once from the
    viewer; the two alternate so that both see the same machine. Returns
    the medians of each and of the ratio pair by pair, and the bytes."""
    _, sent = time_first_frame(args.quorel, library, options, env)
    with open(bytes_file, "wb") as f:
        f.write(sent)
    floor = [args.floor, library, bytes_file]
    starts, floors = [], []
    for _ in range(args.starts):
        floors.append(time_first_frame(None, None, None, env, floor)[0])
        starts.append(time_first_frame(args.quorel, library, options, env)[0])
    ratio = statistics.median(q / c for q, c in zip(starts, floors))
    return statistics.median(starts), statistics.median(floors), ratio, len(sent)


def time_to_file(argv, env, path):
    """Seconds from the start to the end of a process with no terminal, its
    standard output a fresh file."""
    with open(path, "wb") as out:
        t0 = time.perf_counter()
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       env=env)
        return time.perf_counter() - t0


def trace_file_ratio(args, env, library, options):
    """The trace of the records written to a file (standard output
    redirected, no terminal: the program ends after the scan) against the
    floor writing the same bytes to a file, alternating, pair by pair.
    Returns the medians of each and of the ratio, and the bytes."""
    viewer = [args.quorel, library, options]
    time_to_file(viewer, env, "trace.bytes")
    floor = [args.floor, library, "trace.bytes"]
    traces, floors = [], []
    for _ in range(args.starts):
        floors.append(time_to_file(floor, env, "floor.out"))
        traces.append(time_to_file(viewer, env, "trace.out"))
    ratio = statistics.median(q / c for q, c in zip(traces, floors))
    return (statistics.median(traces), statistics.median(floors), ratio,
            os.path.getsize("trace.bytes"))


def largest_real_library(folder):
    """The largest .lib of the folder of real libraries, or None."""
    libs = glob.glob(os.path.join(folder, "*.lib")) if folder else []
    return max(libs, key=os.path.getsize) if libs else None


def measure_start(args, env, v):
    """Start to the last byte of the whole first screen against the C floor,
    on the bench's largest library and on the largest real one; with the
    trace of the records (/d) on the terminal, against the floor writing the
    trace and the frame; and the trace written to a file, against the floor
    writing it. The C++ plain-read process beside them shows the share of
    loading the C++ runtime."""
    reads = [time_plain_read(args.readfile, LARGEST, env) for _ in range(args.starts)]
    q, c, ratio, size = floor_ratio(args, env, "/e", "first-frame.bytes")
    v.figure("start to the whole first screen, largest.lib /e",
             f"{q * 1e3:.2f} ms; C floor {c * 1e3:.2f} ms ({size} bytes); "
             f"C++ open+read+close process {statistics.median(reads) * 1e3:.2f} ms "
             f"(medians of {args.starts})")
    v.check("start to the whole first screen / C floor, pair by pair", ratio, 1.15, "ratio")
    real = largest_real_library(args.shared_libs)
    if real is None:
        print(f"no real libraries in {args.shared_libs!r}: that start is not measured")
    else:
        q, c, ratio, size = floor_ratio(args, env, "/e", "real-frame.bytes", real)
        name = os.path.basename(real)
        v.figure(f"start to the whole first screen, {name} /e (the largest real library)",
                 f"{q * 1e3:.2f} ms; C floor {c * 1e3:.2f} ms ({size} bytes) "
                 f"(medians of {args.starts})")
        v.check(f"the same on {name} / C floor, pair by pair", ratio, 1.15, "ratio")
    q, c, ratio, size = floor_ratio(args, env, "/ed", "traced.bytes")
    v.figure("start to first frame, largest.lib /ed (trace)",
             f"{q * 1e3:.2f} ms; C floor {c * 1e3:.2f} ms ({size} bytes) "
             f"(medians of {args.starts})")
    v.check("trace and first frame / C floor writing them", ratio, 2.0, "ratio")
    q, c, ratio, size = trace_file_ratio(args, env, LARGEST, "/d")
    v.figure("the trace to a file, largest.lib /d (no terminal)",
             f"{q * 1e3:.2f} ms; C floor {c * 1e3:.2f} ms ({size} bytes) "
             f"(medians of {args.starts})")
    v.check("the trace to a file / C floor writing it, pair by pair", ratio, 1.5, "ratio")


def key_kind(s, keys, count):
    """Sends the keys in turn, `count` in all, a pause between them; returns
    the median bytes and the median and largest seconds to each frame."""
    sizes, times = [], []
    for i in range(count):
        frame, dt = s.key(keys[i % len(keys)])
        if frame is None:
            raise RuntimeError("a key gave no frame")
        sizes.append(len(frame))
        times.append(dt)
        time.sleep(0.01)
    return statistics.median(sizes), statistics.median(times), max(times)


def measure_keys(s, args, v):
    """Bytes and time of each kind of key, on the list of 12287 lines: a
    cursor move inside the window, a one-line scroll at its edge, a page,
    and the unfolding of every module."""
    n = args.keys + args.keys % 2  # even, so that F3 ends unfolded as it began
    s.press(KEY_HOME)
    move = key_kind(s, [KEY_DOWN, KEY_UP], n)
    for _ in range(WINDOW_ROWS - 1):  # the cursor to the bottom row
        s.press(KEY_DOWN)
    scroll = key_kind(s, [KEY_DOWN], n)
    s.press(KEY_HOME)
    page = key_kind(s, [KEY_PGDN], min(n, LARGEST_LINES // WINDOW_ROWS - 1))
    s.press(KEY_HOME)
    fold = key_kind(s, [KEY_F3], n)
    s.drain(0.2)
    for label, (size, med, top) in (("cursor move", move), ("one-line scroll", scroll),
                                    ("page (PgDn)", page), ("unfold all (F3)", fold)):
        v.figure(f"{label}: slowest key of {n}", f"{top * 1e3:.3f} ms; "
                 f"median frame {size:.0f} bytes")
    v.check("bytes for a cursor move inside the window", move[0], 256, "bytes", "{:.0f}")
    v.check("bytes for a one-line scroll at the edge", scroll[0], 2048, "bytes", "{:.0f}")
    v.check("bytes for a page (PgDn)", page[0], 6144, "bytes", "{:.0f}")
    for label, kind in (("cursor move", move), ("one-line scroll", scroll),
                        ("page (PgDn)", page), ("unfold all (F3)", fold)):
        v.check(f"key to frame, {label}, median", kind[1] * 1e3, 1, "ms", "{:.3f}")


def measure_search(s, args, v):
    """Enter in the search box to the last byte of the "Not found" box, the
    search running over all 12287 lines from the first."""
    times = []
    for i in range(args.runs):
        s.press(KEY_HOME)
        s.press(KEY_F7)
        if i == 0:  # later prompts offer the last text
            s.press(NO_HIT_TEXT)
        s.pending = b""
        t0 = time.perf_counter()
        os.write(s.fd, KEY_ENTER)
        frame, t1 = s.frame_holding(b"Not found")
        if frame is None:
            raise RuntimeError("the search showed no \"Not found\"")
        times.append(t1 - t0)
        s.press(KEY_ENTER)  # dismisses the box
    v.check(f"search of {LARGEST_LINES} lines, no hit, median of {args.runs}",
            statistics.median(times) * 1e3, 20, "ms", "{:.2f}")


def measure_report(s, args, v):
    """F9 to the viewer's next frame. The report leaves the screen as it was,
    so it sends no frame of its own: a cursor key goes right behind F9, and
    its frame comes once the report is written; the file must then be
    whole."""
    report = os.path.splitext(LARGEST)[0] + ".rep"

    def remove():
        if os.path.exists(report):
            os.unlink(report)

    def size():
        return os.path.getsize(report) if os.path.exists(report) else 0

    remove()
    s.press(KEY_F9)  # untimed: the size every timed report must reach
    # It draws nothing, and it takes its name only once it is on the disk.
    deadline = time.perf_counter() + 10
    while not os.path.exists(report) and time.perf_counter() < deadline:
        time.sleep(0.005)
    whole = size()
    with open(report, "rb") as f:
        lines = f.read().count(b"\r\n")
    if lines != LARGEST_LINES:
        raise RuntimeError(f"the report holds {lines} lines, not {LARGEST_LINES}")
    times = []
    for i in range(args.runs):
        remove()
        frame, dt = s.key(KEY_F9 + (KEY_DOWN if i % 2 == 0 else KEY_UP))
        if frame is None:
            raise RuntimeError("no frame after the report")
        if size() != whole:
            raise RuntimeError("the cursor key's frame came before the report was whole")
        times.append(dt)
    remove()
    v.check(f"report of {LARGEST_LINES} lines, median of {args.runs}",
            statistics.median(times) * 1e3, 20, "ms", "{:.2f}")


def measure_idle(s, args, v):
    """Idle with the clock running: a frame a second, and almost no CPU."""
    s.drain(0.2)
    clock = []
    c0, t0 = s.cpu_seconds(), time.perf_counter()
    end = t0 + args.idle
    while time.perf_counter() < end:
        frame, _ = s.next_frame(timeout=max(0.01, end - time.perf_counter()))
        if frame is not None:
            clock.append(len(frame))
    c1, t1 = s.cpu_seconds(), time.perf_counter()
    v.figure(f"idle {t1 - t0:.1f} s", f"{len(clock)} clock frames, CPU {c1 - c0:.3f} s")
    v.check("bytes for one clock update", statistics.median(clock) if clock else None, 64,
            "bytes", "{:.0f}")
    v.check("CPU while idle with the clock running", (c1 - c0) / (t1 - t0) * 100, 1, "%core",
            "{:.2f}")


# Slow links: Down held this long at a keyboard's repeat rate, at the bottom
# of the window, so that every key scrolls the list.
HOLD_SECONDS = 3.0
REPEAT_PER_SECOND = 30
LINES = ((9600, 2.0), (115200, 0.2))  # bits a second; seconds to the right screen


class LineTerminal:
    """A terminal behind a line of `baud` bits a second (ten bits a byte; None:
    no limit), the link of tests/term/delayline.py without a delay: it takes
    the program's bytes no faster, answers a query only once it has taken
    it, and keeps the screen they draw."""

    def __init__(self, quorel, library, options, env, baud):
        self.q = DelayedQuorel([quorel, library, options], 0.0,
                               rate=baud / 10 if baud else None, env=env)

    def take(self, until):
        """Carries the line's bytes until the time `until`."""
        self.q.run_link(max(0.0, until - time.monotonic()))

    def send(self, data):
        self.q.send(data)

    def picture(self):
        return without_status(self.q.screen)

    def quit(self):
        try:
            self.q.send(KEY_F10)
            self.q.wait_exit(30)
        finally:
            self.q.close()


def held_down(term, wanted=None):
    """Home, the cursor to the window's bottom row, then Down held; answers
    the screen once it has settled, and with `wanted` the seconds from the
    last key to the moment the screen first showed it (None: never)."""
    def settle(quiet):
        last, since = term.picture(), time.monotonic()
        while time.monotonic() - since < quiet:
            term.take(time.monotonic() + 0.05)
            now = term.picture()
            if now != last:
                last, since = now, time.monotonic()
        return last
    term.send(KEY_HOME + KEY_DOWN * (WINDOW_ROWS - 1))
    settle(3.0)
    for _ in range(int(HOLD_SECONDS * REPEAT_PER_SECOND)):
        term.send(KEY_DOWN)
        term.take(time.monotonic() + 1 / REPEAT_PER_SECOND)
    last_key = time.monotonic()
    right_at = None
    deadline = last_key + 60
    while wanted is not None and right_at is None and time.monotonic() < deadline:
        term.take(time.monotonic() + 0.002)
        if term.picture() == wanted:
            right_at = time.monotonic()
    final = settle(2.0)
    return final, (right_at - last_key if right_at is not None else None)


def measure_slow_links(args, env, v):
    """Down held for 3 s on a line of 9600 and one of 115200 baud: the time
    from the last key until the screen is the one a fast terminal shows."""
    fast = LineTerminal(args.quorel, LARGEST, "/e", env, None)
    try:
        fast.take(time.monotonic() + 1.0)
        wanted, _ = held_down(fast)
    finally:
        fast.quit()
    for baud, limit in LINES:
        term = LineTerminal(args.quorel, LARGEST, "/e", env, baud)
        try:
            term.take(time.monotonic() + 1.0)
            t0 = time.monotonic()
            final, lag = held_down(term, wanted)
            if final != wanted:
                lag = None
            v.figure(f"{baud} baud: Down held {HOLD_SECONDS:.0f} s",
                     f"screen {'right' if final == wanted else 'WRONG'}; "
                     f"{time.monotonic() - t0:.1f} s in all")
            v.check(f"{baud} baud: last key to the right screen", lag, limit, "s")
        finally:
            term.quit()


# Links with a round trip: 1 Mbit/s (ssh across a WAN), each round trip.
ROUND_TRIPS = (0.0, 0.05, 0.15, 0.3)
LINK_RATE = 125000  # bytes a second
ROUND_TRIP_SLACK = 0.02  # a key's screen within the round trip and this


def measure_round_trips(args, env, v):
    """PgDn and PgUp on largest.lib /e, every public unfolded, over a link
    that delays every byte by half the round trip each way and carries the
    program's bytes at 1 Mbit/s: from the key's write at the terminal's end
    to the moment the terminal's screen is the key's whole screen, and the
    frames that drew it."""
    keys = [KEY_PGDN] * (args.runs - args.runs // 3) + [KEY_PGUP] * (args.runs // 3)
    for rtt in ROUND_TRIPS:
        q = DelayedQuorel([args.quorel, LARGEST, "/e"], rtt, rate=LINK_RATE, env=env)
        try:
            q.wait_for(lambda s: "Record 1 /" in s.text(0), timeout=30, what="the first screen")
            q.send(KEY_F3)
            q.run_link(2.0)  # the clock's answers measure the link
            times, frames, sizes = [], [], []
            for key in keys:
                before, was, t0 = len(q.raw), q.screen.text(0), time.perf_counter()
                q.send(key)
                last, changed = without_status(q.screen), None
                while changed is None or time.perf_counter() - changed < 0.5 + rtt:
                    if time.perf_counter() - t0 > 30:
                        raise RuntimeError(f"no screen for a page key over {rtt * 1e3:.0f} ms")
                    q.pump(0.05)
                    now = without_status(q.screen)
                    if now != last:
                        last, changed = now, time.perf_counter()
                drawn = [f for f in q.raw[before:].split(FRAME_BEGIN)[1:] if draws_list(f)]
                times.append(changed - t0)
                frames.append(len(drawn))
                sizes.append(sum(len(f) for f in drawn))
            q.send(KEY_F10)
            q.wait_exit(10)
        finally:
            q.close()
        label = f"{rtt * 1e3:.0f} ms round trip, 1 Mbit/s"
        v.figure(f"{label}: page keys", f"slowest {max(times) * 1e3:.1f} ms of {len(keys)}; "
                 f"frames a key {min(frames)} to {max(frames)}, "
                 f"median {statistics.median(sizes):.0f} bytes")
        v.check(f"{label}: key to its whole screen, median", statistics.median(times) * 1e3,
                round((rtt + ROUND_TRIP_SLACK) * 1e3), "ms", "{:.1f}")
        v.check(f"{label}: frames for a page key, most", max(frames), 1, "frames", "{:.0f}")


def measure_session(args, env, v):
    s = Session(args.quorel, LARGEST, "/e", env)
    try:
        first, _ = s.next_frame(timeout=30)
        if first is None:
            raise RuntimeError("no first frame")
        s.drain()
        v.figure("the first frame, every cell drawn", f"{len(first)} bytes")
        # Every public unfolded; the report's line count shows it was so.
        s.press(KEY_F3)
        measure_keys(s, args, v)
        measure_search(s, args, v)
        measure_report(s, args, v)
        measure_idle(s, args, v)
    finally:
        s.quit()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quorel", required=True)
    ap.add_argument("--mklib", required=True)
    ap.add_argument("--readfile", help="the plain-read program (default: next to mklib)")
    ap.add_argument("--floor", help="the C floor program (default: next to mklib)")
    ap.add_argument("--core", help="run this in-process benchmark program first")
    ap.add_argument("--shared-libs", default="",
                    help="the folder of real libraries: the start on the largest is measured")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of the idle CPU measure")
    ap.add_argument("--starts", type=int, default=21, help="process starts per measure")
    ap.add_argument("--keys", type=int, default=40, help="keys of each kind")
    ap.add_argument("--runs", type=int, default=9, help="searches, and reports")
    ap.add_argument("--no-slow", action="store_true",
                    help="leave out the links with a round trip and the slow links")
    ap.add_argument("--start-only", action="store_true",
                    help="only the start-up measures: the first screen and the trace")
    args = ap.parse_args()
    args.quorel = os.path.abspath(args.quorel)
    args.mklib = os.path.abspath(args.mklib)
    args.readfile = os.path.abspath(
        args.readfile or os.path.join(os.path.dirname(args.mklib), "bench_readfile"))
    args.floor = os.path.abspath(
        args.floor or os.path.join(os.path.dirname(args.mklib), "bench_floor"))

    core_ok = True
    if args.core:
        sys.stdout.flush()
        core_ok = subprocess.call([os.path.abspath(args.core)]) == 0
        print("\nWhole process on an 80x25 pseudo-terminal (the targets):", flush=True)

    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "HOME": os.environ.get("HOME", "/tmp"), "ESCDELAY": "25"}
    tmp = tempfile.mkdtemp(prefix="quorel-pty-")
    try:
        if os.spawnv(os.P_WAIT, args.mklib, [args.mklib, tmp]) != 0:
            sys.exit("bench_pty: bench_mklib failed")
        os.chdir(tmp)  # the report is written beside the library
        print(f"machine: {os.cpu_count()} CPUs, load {os.getloadavg()[0]:.2f}; "
              f"libraries in {tmp}; {LARGEST} {os.path.getsize(LARGEST)} bytes", flush=True)
        v = Verdicts()
        measure_start(args, env, v)
        if not args.start_only:
            measure_session(args, env, v)
        if not args.no_slow and not args.start_only:
            measure_round_trips(args, env, v)
            measure_slow_links(args, env, v)
        if not core_ok:
            print("the in-process benchmarks failed")
        if v.missed:
            print("MISSED: " + "; ".join(v.missed))
        else:
            print("all targets ok")
        return 0 if not v.missed and core_ok else 1
    finally:
        os.chdir("/")
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
