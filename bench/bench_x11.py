#!/usr/bin/env python3
"""Held modifiers read from the X server, in xterm on Xvfb: how long an Alt
press takes to bring up the Alt help (from xdotool's keydown to the popup's
bytes leaving the program), and the CPU the waiting program uses with the X
source and with QUOREL_NO_X11=1, side by side.

  bench_x11.py QUOREL_BINARY LIBRARY [--terminal xterm] [--presses 20] [--idle 20]
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "term"))
from xvfb import Xvfb  # noqa: E402

ALT_HELP = "Alt+X"
MAIN_BAR = " 1Help   2Info"


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def until(t, test, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        t.pump()
        if test(t.screen):
            return time.monotonic()
        time.sleep(0.001)
    raise SystemExit("timed out; screen:\n" + t.screen.dump())


def session(args, env):
    x = Xvfb()
    try:
        t = x.terminal(args.terminal, [args.quorel, args.library], env)
        until(t, lambda s: MAIN_BAR in s.text(24), 15)
        t.focus()
        delays = []
        if "QUOREL_NO_X11" not in env:
            for _ in range(args.presses):
                start = time.monotonic()
                x.keydown("Alt_L")
                delays.append(until(t, lambda s: any(ALT_HELP in s.text(r) for r in range(25)))
                              - start)
                x.keyup("Alt_L")
                until(t, lambda s: not any(ALT_HELP in s.text(r) for r in range(25)))
                time.sleep(0.05)
        pid = t.pid()
        time.sleep(1)
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(args.idle)
        c1, t1 = cpu_seconds(pid), time.monotonic()
        x.key("Escape")
        return delays, 100 * (c1 - c0) / (t1 - t0)
    finally:
        x.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("quorel")
    ap.add_argument("library")
    ap.add_argument("--terminal", default="xterm")
    ap.add_argument("--presses", type=int, default=20)
    ap.add_argument("--idle", type=float, default=20.0)
    args = ap.parse_args()
    delays, cpu_x = session(args, {})
    _, cpu_off = session(args, {"QUOREL_NO_X11": "1"})
    ms = sorted(1000 * d for d in delays)
    print("%s: Alt press to Alt help, %d presses: median %.1f ms, max %.1f ms (target 50): %s" %
          (args.terminal, len(ms), statistics.median(ms), ms[-1], "ok" if ms[-1] <= 50 else "MISSED"))
    print("%s: CPU while idle: %.2f %% with the X source (target 1: %s), %.2f %% with QUOREL_NO_X11=1"
          % (args.terminal, cpu_x, "ok" if cpu_x <= 1 else "MISSED", cpu_off))


if __name__ == "__main__":
    main()
