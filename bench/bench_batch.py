#!/usr/bin/env python3
"""The batch forms against their floor: --list, --find and --json of a
library, each written to /dev/null, side by side with a minimal C walker of
the same file (bench/bench_walk.c: read(2) in blocks, record to record,
every name byte touched), and with a peer librarian's listing of the same
file where one is installed; and the forms' peak memory on a library of
many names.

  bench_batch.py --quorel build/quorel --mklib build/bench/bench_mklib
                 --walk build/bench/bench_walk [--shared-libs DIR] [--runs N]

Libraries: the bench's largest.lib and names.lib (bench/shapes.h) and the
largest real library of --shared-libs. Each form and the walker alternate
run by run; the figures are medians. Targets: --json's CPU time at most 1.3
times the walker's (--list and --find are shown beside it); the peak
resident memory of --list, --find, --json and --extract under 16 MB
(measured with /usr/bin/time, skipped without it).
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

LIMIT = 1.3
MEMORY_LIMIT_KB = 16 * 1024
TIME = "/usr/bin/time"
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


def peak_kb(argv, env):
    """The peak resident memory of a run, in KB, from GNU time."""
    r = subprocess.run([TIME, "-f", "%M"] + argv, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    return int(r.stderr.decode().strip().splitlines()[-1])


def measure_memory(quorel, library, env, missed):
    if not os.access(TIME, os.X_OK):
        print(f"  peak memory: {TIME} is missing, not measured")
        return
    name = first_public(quorel, library, env)
    module = subprocess.run([quorel, "--find", name, library], env=env, stdout=subprocess.PIPE,
                            check=True).stdout.decode("utf-8").split("\t")[3].strip()
    forms = [["--list"], ["--list", "--externs"], ["--find", name], ["--json"],
             ["--extract", "@" + module, "--output", "-"]]
    for form in forms:
        kb = peak_kb([quorel] + form + [library], env)
        ok = kb < MEMORY_LIMIT_KB
        print(f"  peak memory {' '.join(form[:2]):<20} {kb / 1024:6.1f} MB < "
              f"{MEMORY_LIMIT_KB / 1024:.0f} MB {'ok' if ok else 'MISSED'}", flush=True)
        if not ok:
            missed.append(f"memory {form[0]} {os.path.basename(library)}")


def measure(quorel, walk, library, runs, env, missed):
    name = first_public(quorel, library, env)
    forms = [
        ("--list", [quorel, "--list", library], False),
        ("--find", [quorel, "--find", name, library], False),
        ("--json", [quorel, "--json", library], True),
    ]
    base = [walk, library]
    size = os.path.getsize(library)
    print(f"{os.path.basename(library)}: {size} bytes", flush=True)
    for label, form, target in forms:
        got, baseline = [], []
        for _ in range(runs):
            baseline.append(timed(base, env))
            got.append(timed(form, env))
        gw, bw = (statistics.median(t[0] for t in ts) for ts in (got, baseline))
        gc, bc = (statistics.median(t[1] for t in ts) for ts in (got, baseline))
        ok = not target or gc / bc <= LIMIT
        verdict = (f"<= {LIMIT} {'ok' if ok else 'MISSED'}" if target else "(shown)")
        print(f"  {label:<8} CPU {gc * 1e3:6.2f} ms, the C walker {bc * 1e3:6.2f} ms: "
              f"{gc / bc:.2f} {verdict}; "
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
    ap.add_argument("--walk", required=True)
    ap.add_argument("--shared-libs", default="")
    ap.add_argument("--runs", type=int, default=21)
    args = ap.parse_args()
    quorel = os.path.abspath(args.quorel)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "QUOREL_NO_X11": "1"}
    walk = os.path.abspath(args.walk)
    print("\nThe batch forms against a minimal C walker (medians of "
          f"{args.runs}; load {os.getloadavg()[0]:.2f}):", flush=True)
    missed = []
    tmp = tempfile.mkdtemp(prefix="quorel-batch-")
    try:
        if subprocess.call([os.path.abspath(args.mklib), tmp]) != 0:
            sys.exit("bench_batch: bench_mklib failed")
        libraries = [os.path.join(tmp, "largest.lib"), os.path.join(tmp, "names.lib")]
        real = sorted(glob.glob(os.path.join(args.shared_libs, "*.lib")),
                      key=os.path.getsize) if args.shared_libs else []
        if real:
            libraries.append(real[-1])
        else:
            print(f"no real libraries in {args.shared_libs!r}: measured on the bench's only")
        for library in libraries:
            measure(quorel, walk, library, args.runs, env, missed)
        measure_memory(quorel, os.path.join(tmp, "names.lib"), env, missed)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if missed:
        print("MISSED: " + "; ".join(missed))
        return 1
    print("batch forms: all targets ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
