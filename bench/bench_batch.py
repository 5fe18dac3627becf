#!/usr/bin/env python3
"""The batch forms against their floor: --list, --find and --json of a
library, each written to /dev/null, side by side with a minimal C walker of
the same file (bench/bench_walk.c: read(2) in blocks, record to record,
every name byte touched), and with a peer librarian's listing of the same
file where one is installed; and the forms' peak memory on a library of
many names.

  bench_batch.py --quorel build/quorel --mklib build/bench/bench_mklib
                 --walk build/bench/bench_walk --omf-mklib build/tools/mklib
                 [--shared-libs DIR] [--runs N]

Libraries: the bench's largest.lib and names.lib (bench/shapes.h) and the
largest real library of --shared-libs. Each form and the walker alternate
run by run; the figures are medians. Targets: --json's CPU time at most 1.3
times the walker's (--list, --find, --uses, --pull and --check are shown
beside it); the peak resident memory of --list, --find, --json and
--extract under 16 MB (measured with /usr/bin/time, skipped without it).

Then --uses, --pull and --check on libraries of 4,000, 16,000 and 32,000
modules (10 public names of real names' lengths and 5 external names each,
the externals naming other modules' publics, so that --pull takes module
after module), made with
the project's mklib (--omf-mklib), the three run in turn: each form's CPU
time a byte at the largest at most 1.3 times that at the smallest (linear
in the library's size), --uses's peak memory under 16 MB, and --pull's and --check's memory
a defined name (their peak's growth over the names' growth) at most 40
bytes.
Exits 1 when a target is missed.
"""
import argparse
import glob
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LIMIT = 1.3
MEMORY_LIMIT_KB = 16 * 1024
GROWTH_LIMIT = 1.3         # CPU a byte, largest library against smallest
BYTES_A_NAME_LIMIT = 40    # --pull and --check: memory a defined name
GROWTH_MODULES = (4000, 16000, 32000)
GROWTH_PUBLICS, GROWTH_EXTERNS = 10, 5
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
        ("--uses", [quorel, "--uses", name, library], False),
        ("--pull", [quorel, "--pull", name, library], False),
        ("--check", [quorel, "--check", library], False),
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


def growth_recipe(modules, seed):
    """A recipe for mklib: public names of 5 to 18 characters (real
    libraries' average 7.5 to 13), drawn from those of real names and made
    distinct by a number; each module's externals are publics of other
    modules."""
    rng = random.Random(seed)
    chars = "ABCDEFGHIJKLMNOPRSTUVWXYZabcdefghijklmnoprstuvwxyz0123456789_@$"
    publics = [["_%s%d" % ("".join(rng.choice(chars) for _ in range(rng.randint(3, 11))), m * 16 + k)
                for k in range(GROWTH_PUBLICS)] for m in range(modules)]
    lines = ["page 512"]
    for m in range(modules):
        lines.append("module M%06d.C" % m)
        lines += ["public " + p for p in publics[m]]
        for _ in range(GROWTH_EXTERNS):
            lines.append("extern " + rng.choice(publics[rng.randrange(modules)]))
    return "\n".join(lines) + "\n", publics[0][0]


def measure_growth(quorel, omf_mklib, tmp, runs, env, missed):
    """--uses, --pull and --check on libraries of growing size: CPU a byte
    and memory a name."""
    print(f"\n--uses, --pull and --check as the library grows (medians of {runs}):", flush=True)
    rows = []
    for modules in GROWTH_MODULES:
        recipe, first = growth_recipe(modules, modules)
        text = os.path.join(tmp, "grow%d.txt" % modules)
        library = os.path.join(tmp, "grow%d.lib" % modules)
        with open(text, "w") as f:
            f.write(recipe)
        if subprocess.call([omf_mklib, text, library], stdout=subprocess.DEVNULL) != 0:
            sys.exit("bench_batch: mklib failed on " + text)
        rows.append((modules, library, first, os.path.getsize(library)))
    forms = {
        "--uses": lambda first: ["--uses", first],
        "--pull": lambda first: ["--pull", first],
        "--check": lambda first: ["--check"],
    }
    memory = os.access(TIME, os.X_OK)
    if not memory:
        print(f"  peak memory: {TIME} is missing, not measured")
    for label, args in forms.items():
        cpu, peaks = [], []
        # The libraries alternate run by run, so that a change in the
        # machine's load weighs on each alike.
        argvs = [[quorel] + args(first) + [library] for _, library, first, _ in rows]
        times = [[] for _ in rows]
        for _ in range(runs):
            for argv, got in zip(argvs, times):
                got.append(timed(argv, env)[1])
        for (modules, library, first, size), argv, got in zip(rows, argvs, times):
            c = statistics.median(got)
            cpu.append(c / size)
            kb = peak_kb(argv, env) if memory else 0
            peaks.append(kb)
            print(f"  {label:<8} {modules:6d} modules, {size / 1e6:6.2f} MB: CPU {c * 1e3:7.2f} ms, "
                  f"{c / size * 1e9:6.2f} ns a byte; peak {kb / 1024:6.1f} MB", flush=True)
        growth = cpu[-1] / cpu[0]
        ok = growth <= GROWTH_LIMIT
        print(f"  {label:<8} CPU a byte, largest / smallest: {growth:.2f} <= {GROWTH_LIMIT} "
              f"{'ok' if ok else 'MISSED'}", flush=True)
        if not ok:
            missed.append(f"{label} growth")
        if not memory:
            continue
        if label == "--uses":
            ok = max(peaks) < MEMORY_LIMIT_KB
            print(f"  {label:<8} peak {max(peaks) / 1024:.1f} MB < {MEMORY_LIMIT_KB / 1024:.0f} MB "
                  f"{'ok' if ok else 'MISSED'}", flush=True)
        else:
            names = (GROWTH_MODULES[-1] - GROWTH_MODULES[0]) * GROWTH_PUBLICS
            per_name = (peaks[-1] - peaks[0]) * 1024 / names
            ok = per_name <= BYTES_A_NAME_LIMIT
            print(f"  {label:<8} memory a defined name: {per_name:.1f} bytes <= "
                  f"{BYTES_A_NAME_LIMIT} {'ok' if ok else 'MISSED'}", flush=True)
        if not ok:
            missed.append(f"{label} memory")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quorel", required=True)
    ap.add_argument("--mklib", required=True)
    ap.add_argument("--walk", required=True)
    ap.add_argument("--omf-mklib", required=True)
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
        measure_growth(quorel, os.path.abspath(args.omf_mklib), tmp, max(3, args.runs // 4),
                       env, missed)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if missed:
        print("MISSED: " + "; ".join(missed))
        return 1
    print("batch forms: all targets ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
