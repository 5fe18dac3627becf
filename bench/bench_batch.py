#!/usr/bin/env python3
"""The batch forms against the scan they are built on: --list, --find and
--json of a library, each written to /dev/null, side by side with the same
scan that writes nothing (the viewer's start with no terminal to draw on,
which reads the library, builds the catalogue and ends), and with a peer
librarian's listing of the same file where one is installed.

  bench_batch.py --quorel build/quorel --mklib build/bench/bench_mklib
                 [--shared-libs DIR] [--runs N]

Libraries: the bench's largest.lib (bench/shapes.h) and the largest real
library of --shared-libs. Each form and its baseline alternate run by run;
the figures are medians. Target: each form's CPU time at most 1.2 times its
baseline's (the wall times are printed beside them).
Exits 1 when a target is missed.
"""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LIMIT = 1.2
# Peer librarians that list a library's modules and names, with their
# listing command; none of them ships with the usual Linux distributions.
PEERS = {"wlib": lambda lib: ["wlib", "-q", "-l=" + os.devnull, lib]}


def timed(argv, env):
    """(wall seconds from spawn to exit, CPU seconds of the process), output
    to /dev/null, no terminal. The CPU time is what the process itself cost;
    on a loaded machine the wall time also holds the waits for a CPU."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    _, _, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = 0  # reaped here
    return wall, usage.ru_utime + usage.ru_stime


def first_public(quorel, library, env):
    """A public name of the last module that has one: --find walks every module."""
    out = subprocess.run([quorel, "--list", library], env=env, stdout=subprocess.PIPE,
                         check=True).stdout.decode("utf-8").splitlines()
    names = [line[4:] for line in out if line.startswith((" ├─ ", " └─ "))]
    return names[-1] if names else "_none"


def measure(quorel, library, runs, env, missed):
    name = first_public(quorel, library, env)
    forms = [
        ("--list", [quorel, "--list", library], [quorel, library]),
        ("--find", [quorel, "--find", name, library], [quorel, library]),
        # --json reads the external names too: the scan with /e.
        ("--json", [quorel, "--json", library], [quorel, library, "/e"]),
    ]
    size = os.path.getsize(library)
    print(f"{os.path.basename(library)}: {size} bytes", flush=True)
    for label, form, base in forms:
        got, baseline = [], []
        for _ in range(runs):
            baseline.append(timed(base, env))
            got.append(timed(form, env))
        gw, bw = (statistics.median(t[0] for t in ts) for ts in (got, baseline))
        gc, bc = (statistics.median(t[1] for t in ts) for ts in (got, baseline))
        ok = gc / bc <= LIMIT
        print(f"  {label:<8} CPU {gc * 1e3:6.2f} ms, the scan alone {bc * 1e3:6.2f} ms: "
              f"{gc / bc:.2f} <= {LIMIT} {'ok' if ok else 'MISSED'}; "
              f"wall {gw * 1e3:6.2f} / {bw * 1e3:6.2f} ms = {gw / bw:.2f}", flush=True)
        if not ok:
            missed.append(f"{label} {os.path.basename(library)}")
    peers = [p for p in PEERS if shutil.which(p)]
    if not peers:
        print(f"  peer librarian: none installed (looked for {', '.join(PEERS)} on PATH)")
    for peer in peers:
        p = statistics.median(timed(PEERS[peer](library), env)[1] for _ in range(runs))
        l = statistics.median(timed([quorel, "--list", library], env)[1] for _ in range(runs))
        ok = l < p
        print(f"  {peer} listing {p * 1e3:7.2f} ms, --list {l * 1e3:7.2f} ms: "
              f"{'ok' if ok else 'MISSED'}")
        if not ok:
            missed.append(f"{peer} {os.path.basename(library)}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quorel", required=True)
    ap.add_argument("--mklib", required=True)
    ap.add_argument("--shared-libs", default="")
    ap.add_argument("--runs", type=int, default=21)
    args = ap.parse_args()
    quorel = os.path.abspath(args.quorel)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "QUOREL_NO_X11": "1"}
    print("\nThe batch forms against the same scan with no output (medians of "
          f"{args.runs}; load {os.getloadavg()[0]:.2f}):", flush=True)
    missed = []
    tmp = tempfile.mkdtemp(prefix="quorel-batch-")
    try:
        if subprocess.call([os.path.abspath(args.mklib), tmp]) != 0:
            sys.exit("bench_batch: bench_mklib failed")
        libraries = [os.path.join(tmp, "largest.lib")]
        real = sorted(glob.glob(os.path.join(args.shared_libs, "*.lib")),
                      key=os.path.getsize) if args.shared_libs else []
        if real:
            libraries.append(real[-1])
        else:
            print(f"no real libraries in {args.shared_libs!r}: measured on the bench's only")
        for library in libraries:
            measure(quorel, library, args.runs, env, missed)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if missed:
        print("MISSED: " + "; ".join(missed))
        return 1
    print("batch forms: all targets ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
