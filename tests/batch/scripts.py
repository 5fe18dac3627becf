"""What the batch forms' end-to-end scripts share: running the built program
with no terminal, failures collected and said as they come, the real
libraries of QUOREL_SHARED_LIBS, and the end of a script's run."""
import glob
import os
import subprocess

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(quorel, args, cwd=None, locale="C.UTF-8"):
    """The program with `args`, in a session of its own and with no input;
    its exit status and both output streams in bytes."""
    return subprocess.run([quorel] + args, cwd=cwd, env=dict(os.environ, LC_ALL=locale),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120, start_new_session=True)


def real_libraries():
    """The folder QUOREL_SHARED_LIBS names and its libraries, sorted; none
    where it is unset or empty."""
    shared = os.environ.get("QUOREL_SHARED_LIBS", "")
    return shared, sorted(glob.glob(os.path.join(shared, "*.lib"))) if shared else []


def finish():
    """The script's exit status: 1 after any failure, else 0 with "ok"."""
    if failures:
        return 1
    print("ok")
    return 0
