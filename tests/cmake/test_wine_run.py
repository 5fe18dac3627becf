"""cmake/wine-run with a stand-in for wine64: a run that Wine fails to start
(a failure status, nothing written) is told on standard error and made once
more, and the second run's result stands; every other run is made once.

    test_wine_run.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

# The stand-in: its behaviour on run N is line N of $WINEPREFIX/plan (the
# last line for every run after), each run counted in $WINEPREFIX/runs.
#   lost       a failure status, nothing written (a start that Wine lost)
#   complains  a message on standard error and a failure status
#   silent     nothing written, success
#   works      the arguments on standard output, status 3
STAND_IN = """#!/bin/sh
echo run >>"$WINEPREFIX/runs"
n=$(wc -l <"$WINEPREFIX/runs")
what=$(sed -n "${n}p" "$WINEPREFIX/plan")
[ -n "$what" ] || what=$(tail -n 1 "$WINEPREFIX/plan")
case $what in
  lost) exit 1 ;;
  complains) echo "cannot read the file" >&2; exit 2 ;;
  silent) exit 0 ;;
  works) echo "ran $*"; exit 3 ;;
esac
"""

LOST = "wine-run: Wine did not start prog.exe"

# (the stand-in's plan, runs made, exit status, standard output, a notice on
# standard error)
CASES = [
    (["lost", "works"], 2, 3, "ran prog.exe one two\n", True),
    (["lost", "lost"], 2, 1, "", True),
    (["works"], 1, 3, "ran prog.exe one two\n", False),
    (["complains", "works"], 1, 2, "", False),
    (["silent", "works"], 1, 0, "", False),
]


def main():
    if len(sys.argv) != 2:
        print("usage: test_wine_run.py SOURCE_DIR")
        return 2
    script = os.path.join(sys.argv[1], "cmake", "wine-run")
    failures = []
    for plan, runs, status, out, notice in CASES:
        with tempfile.TemporaryDirectory() as d:
            bin_dir, prefix = os.path.join(d, "bin"), os.path.join(d, "prefix")
            os.mkdir(bin_dir)
            os.mkdir(prefix)
            open(os.path.join(prefix, "system.reg"), "w").close()  # the prefix is made
            with open(os.path.join(prefix, "plan"), "w") as f:
                f.write("\n".join(plan) + "\n")
            stand_in = os.path.join(bin_dir, "wine64")
            with open(stand_in, "w") as f:
                f.write(STAND_IN)
            os.chmod(stand_in, 0o755)
            env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                       WINEPREFIX=prefix)
            r = subprocess.run([script, "prog.exe", "one", "two"], env=env, text=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
            with open(os.path.join(prefix, "runs")) as f:
                made = len(f.read().splitlines())
            got = (made, r.returncode, r.stdout, r.stderr.count(LOST))
            want = (runs, status, out, 1 if notice else 0)
            if got != want:
                failures.append("plan %s: (runs, status, output, notices) %r, not %r; stderr %r"
                                % (plan, got, want, r.stderr))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
