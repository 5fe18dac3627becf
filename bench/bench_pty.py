#!/usr/bin/env python3
"""Whole-process benchmark: runs the built quorel on an 80x25 pseudo-terminal
and measures what the terminal sees.

  bench_pty.py --quorel build/quorel --mklib build/bench/bench_mklib
               [--readfile build/bench/bench_readfile] [--core build/bench/bench_core]
               [--idle SECONDS]

With --core, the in-process benchmark program runs first, so one command
gives every figure.

A frame is the bytes between CSI ? 2026 h and CSI ? 2026 l (synchronized
output); the program sends one whenever it looks for input and the screen
has changed. Prints each figure and, per target, "ok" or "MISSED".
"""
import argparse
import fcntl
import os
import pty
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

FRAME_BEGIN = b"\x1b[?2026h"
FRAME_END = b"\x1b[?2026l"
DEVICE_ATTRS_QUERY = b"\x1b[c"
STATUS_QUERY = b"\x1b[5n"

KEY_DOWN = b"\x1b[B"
KEY_UP = b"\x1b[A"
KEY_PGDN = b"\x1b[6~"
KEY_PGUP = b"\x1b[5~"
KEY_HOME = b"\x1b[H"
KEY_F3 = b"\x1bOR"
KEY_F7 = b"\x1b[18~"
KEY_F10 = b"\x1b[21~"
KEY_ENTER = b"\r"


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
    """One quorel process on a pty, with the terminal's side of the talk."""

    def __init__(self, quorel, library, options, env):
        self.start = time.perf_counter()
        argv = [quorel, library] + ([options] if options else [])
        self.pid, self.fd = spawn(argv, env)
        self.pending = b""  # bytes read and not yet taken as frames
        self.total = 0

    def _answer(self, data):
        # A terminal answers the device attributes and status requests.
        if DEVICE_ATTRS_QUERY in data:
            os.write(self.fd, b"\x1b[?62;22c")
        if STATUS_QUERY in data:
            os.write(self.fd, b"\x1b[0n")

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
        self.total += len(data)
        self._answer(data)
        self.pending += data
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

    def drain(self, quiet=0.05):
        """Reads until nothing comes for `quiet` seconds; drops it all."""
        while self.read_some(quiet):
            pass
        self.pending = b""

    def key(self, code):
        """Writes one key; returns (frame bytes, seconds to its last byte)."""
        self.pending = b""
        t0 = time.perf_counter()
        os.write(self.fd, code)
        frame, t1 = self.next_frame()
        return frame, (t1 - t0) if t1 is not None else None

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def quit(self):
        try:
            os.write(self.fd, KEY_F10)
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


def time_first_frame(quorel, library, options, env):
    s = Session(quorel, library, options, env)
    try:
        frame, t = s.next_frame(timeout=30)
        if frame is None:
            raise RuntimeError("no first frame")
        return t - s.start
    finally:
        s.quit()


def median_bytes(session, keys, count):
    sizes = []
    for _ in range(count):
        for k in keys[:-1]:
            session.key(k)
        frame, _ = session.key(keys[-1])
        sizes.append(len(frame) if frame is not None else 0)
    return statistics.median(sizes), sizes


class Verdicts:
    def __init__(self):
        self.all_ok = True

    def check(self, label, value, limit, unit, fmt="{:.2f}"):
        ok = value <= limit
        self.all_ok &= ok
        print(f"{label:<52} {fmt.format(value):>9} {unit:<6} <= {limit:<6} {'ok' if ok else 'MISSED'}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--quorel", required=True)
    ap.add_argument("--mklib", required=True)
    ap.add_argument("--readfile", help="the plain-read program (default: next to mklib)")
    ap.add_argument("--core", help="run this in-process benchmark program first")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of the idle CPU measure")
    ap.add_argument("--starts", type=int, default=15, help="process starts per measure")
    ap.add_argument("--keys", type=int, default=60, help="keys of the latency measure")
    args = ap.parse_args()
    args.quorel = os.path.abspath(args.quorel)
    args.mklib = os.path.abspath(args.mklib)
    readfile = os.path.abspath(
        args.readfile or os.path.join(os.path.dirname(args.mklib), "bench_readfile"))

    core_ok = True
    if args.core:
        sys.stdout.flush()
        core_ok = subprocess.call([os.path.abspath(args.core)]) == 0
        print("\nWhole process on an 80x25 pseudo-terminal:", flush=True)

    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "HOME": os.environ.get("HOME", "/tmp"), "ESCDELAY": "25"}
    tmp = tempfile.mkdtemp(prefix="quorel-pty-")
    try:
        if os.spawnv(os.P_WAIT, args.mklib, [args.mklib, tmp]) != 0:
            sys.exit("bench_pty: bench_mklib failed")
        # The largest library the viewer opens: 12287 lines with every public
        # unfolded (16000 modules are more than the line list holds).
        largest = os.path.join(tmp, "lines.lib")
        real = os.path.join(tmp, "real.lib")
        os.chdir(tmp)
        v = Verdicts()
        print(f"machine: {os.cpu_count()} CPUs; libraries in {tmp}")

        # Start to the last byte of the first frame, against a plain read;
        # the two alternate so both see the same machine.
        reads, starts = [], []
        for _ in range(args.starts):
            reads.append(time_plain_read(readfile, largest, env))
            starts.append(time_first_frame(args.quorel, largest, "/e", env))
        r, q = statistics.median(reads), statistics.median(starts)
        print(f"start to first frame, 1117 modules, 11170 publics /e: {q * 1e3:.2f} ms; "
              f"open+read+close process: {r * 1e3:.2f} ms (medians of {args.starts})")
        v.check("start-to-first-frame / plain-read process", q / r, 3, "ratio")

        s = Session(args.quorel, real, "/e", env)
        try:
            first, _ = s.next_frame(timeout=30)
            if first is None:
                raise RuntimeError("no first frame")
            s.drain()
            print(f"first frame (every cell drawn): {len(first)} bytes")
            # A cursor move inside the window: Down then Up from row 2.
            move, _ = median_bytes(s, [KEY_DOWN], 9)
            s.key(KEY_HOME)
            # A one-line scroll at the bottom edge: Down on row 22, over and over.
            for _ in range(20):
                s.key(KEY_DOWN)
            scroll, _ = median_bytes(s, [KEY_DOWN], 15)
            s.key(KEY_HOME)
            pgdn_folded, _ = median_bytes(s, [KEY_PGDN], 9)
            # Again with every public unfolded (F3): module and name lines
            # then fall on different rows from one page to the next.
            s.key(KEY_F3)
            s.key(KEY_HOME)
            pgdn_unfolded, _ = median_bytes(s, [KEY_PGDN], 9)
            pgdn = max(pgdn_folded, pgdn_unfolded)
            print(f"PgDn repaint: {pgdn_folded:.0f} bytes folded, {pgdn_unfolded:.0f} unfolded")
            s.key(KEY_F3)
            s.key(KEY_HOME)
            s.drain(0.2)
            v.check("bytes for one cursor move inside the window", move, 256, "bytes", "{:.0f}")
            v.check("bytes for a one-line scroll at the edge", scroll, 2048, "bytes", "{:.0f}")
            v.check("bytes for the full repaint after PgDn", pgdn, 6144, "bytes", "{:.0f}")

            # Key to the last byte of its frame: Down and Up inside the window.
            lat = []
            for i in range(args.keys):
                _, dt = s.key(KEY_DOWN if i % 2 == 0 else KEY_UP)
                if dt is not None:
                    lat.append(dt)
                time.sleep(0.01)
            lat.sort()
            med = statistics.median(lat)
            print(f"key-to-frame latency over {len(lat)} keys: median {med * 1e3:.3f} ms, "
                  f"max {lat[-1] * 1e3:.3f} ms")
            v.check("median key-to-frame latency", med * 1e3, 2, "ms", "{:.3f}")
            # A key that waited on a timer (the Esc delay of 25 ms, or an idle
            # poll of up to 50 ms) would show as a latency of that size.
            v.check("slowest key-to-frame latency (no timer waits)", lat[-1] * 1e3, 20, "ms",
                    "{:.3f}")

            # Idle with the clock running: frames come once a second.
            s.drain(0.2)
            clock = []
            c0, t0 = s.cpu_seconds(), time.perf_counter()
            end = t0 + args.idle
            while time.perf_counter() < end:
                frame, _ = s.next_frame(timeout=max(0.01, end - time.perf_counter()))
                if frame is not None:
                    clock.append(len(frame))
            c1, t1 = s.cpu_seconds(), time.perf_counter()
            cpu = (c1 - c0) / (t1 - t0) * 100
            print(f"idle {t1 - t0:.1f} s: {len(clock)} clock frames, CPU {c1 - c0:.3f} s")
            v.check("bytes for one clock update", statistics.median(clock) if clock else 0, 64,
                    "bytes", "{:.0f}")
            v.check("CPU while idle with the clock running", cpu, 1, "%core", "{:.2f}")
            if not clock:
                print("no clock frame arrived while idle: MISSED")
                v.all_ok = False
        finally:
            s.quit()
        # No target: a search over 12287 lines with no hit, from Enter to the
        # "Not found" box, to compare with the in-process figure (each line
        # polls the keyboard, which the terminal answers with a poll call).
        s = Session(args.quorel, largest, None, env)
        try:
            s.next_frame(timeout=30)
            s.drain()
            s.key(KEY_F3)
            s.drain()
            times = []
            for i in range(5):
                s.key(KEY_F7)
                s.drain()
                if i == 0:
                    os.write(s.fd, b"qzqzqz")
                    s.drain()
                s.pending = b""
                t0 = time.perf_counter()
                os.write(s.fd, KEY_ENTER)
                while True:
                    frame, t1 = s.next_frame(timeout=10)
                    if frame is None or b"Not found" in frame:
                        break
                if frame is not None:
                    times.append(t1 - t0)
                s.key(KEY_ENTER)
                s.drain()
            if times:
                print(f"search of 12287 lines, no hit, Enter to 'Not found' on the pty: "
                      f"median {statistics.median(times) * 1e3:.2f} ms (no target)")
        finally:
            s.quit()

        print("all targets ok" if v.all_ok else "some targets MISSED")
        if args.core:
            print("in-process targets: " + ("all ok" if core_ok else "some MISSED"))
        return 0 if v.all_ok and core_ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
