"""Every key of the viewer, in its terminal form, with the effect it must have
on the screen (or on the files of the current directory). The table is run in
one session in order, each step starting from the state the one before left;
the quit keys each end a session of their own. test_keys_pty.py and
test_keys_tmux.py run it on a bare pseudo-terminal and in tmux."""
import os
import re
import shutil
import subprocess
import tempfile

import bars
from harness import check, mklib

# name: (bytes an xterm sends, tmux send-keys name)
KEYS = {
    "Up": (b"\x1b[A", "Up"),
    "Down": (b"\x1b[B", "Down"),
    "PgUp": (b"\x1b[5~", "PPage"),
    "PgDn": (b"\x1b[6~", "NPage"),
    "Home": (b"\x1b[H", "Home"),
    "End": (b"\x1b[F", "End"),
    "Ctrl+Home": (b"\x1b[1;5H", "C-Home"),
    "Ctrl+End": (b"\x1b[1;5F", "C-End"),
    "Ctrl+PgUp": (b"\x1b[5;5~", "C-PPage"),
    "Ctrl+PgDn": (b"\x1b[6;5~", "C-NPage"),
    "Enter": (b"\r", "Enter"),
    "Del": (b"\x1b[3~", "DC"),
    "Esc": (b"\x1b", "Escape"),
    "F1": (b"\x1bOP", "F1"),
    "F2": (b"\x1bOQ", "F2"),
    "F3": (b"\x1bOR", "F3"),
    "F4": (b"\x1bOS", "F4"),
    "F5": (b"\x1b[15~", "F5"),
    "F7": (b"\x1b[18~", "F7"),
    "F9": (b"\x1b[20~", "F9"),
    "F10": (b"\x1b[21~", "F10"),
    "Alt+F3": (b"\x1b[1;3R", "M-F3"),
    "Alt+F2 (Esc prefix)": (b"\x1b\x1bOQ", "M-F2"),
    "Alt+F2 (CSI modifier)": (b"\x1b[1;3Q", "M-F2"),
    "Shift+F7": (b"\x1b[18;2~", "S-F7"),
    "Ctrl+S": (b"\x13", "C-s"),
    "Ctrl+N": (b"\x0e", "C-n"),
    "Alt+X": (b"\x1bx", "M-x"),
}

MODULES = 60  # M01.C to M60.C after PRINTF.C and STREAM.CPP: 62 module lines


def make_library(binary, tool=None):
    """A library in a fresh directory, big enough to page in both ways;
    returns (directory, library name relative to it). `tool` is the command
    that runs the library generator, the one beside the program by default."""
    where = tempfile.mkdtemp(prefix="quorel-keys-")
    recipe = ["page 16", "module C:\\SRC\\PRINTF.C", "public _printf", "public _vprintf",
              "extern _fputc", "module STREAM.CPP", "public @Stream@write", "extern _malloc"]
    for i in range(1, MODULES + 1):
        recipe += ["module M%02d.C" % i, "public _m%02d" % i, "extern _x%02d" % i]
    with open(os.path.join(where, "keys.txt"), "w") as f:
        f.write("\n".join(recipe) + "\n")
    subprocess.run((tool or [mklib(binary)]) + ["keys.txt", "keys.lib"], cwd=where, check=True,
                   stdout=subprocess.DEVNULL)
    return where, "keys.lib"


def record(line, total):
    return lambda rows, d: "Record %d / %d " % (line, total) in rows[0]


def row(r, text):
    return lambda rows, d: text in rows[r]


def both(*tests):
    return lambda rows, d: all(t(rows, d) for t in tests)


def anywhere(text):
    return lambda rows, d: any(text in r for r in rows)


def nowhere(text):
    return lambda rows, d: not any(text in r for r in rows)


def detail(shown):
    return lambda rows, d: bool(re.search(r"PRINTF\.C +\d+ ", rows[2])) == shown


def export_file(rows, d):
    path = os.path.join(d, "M10_C.obj")
    return os.path.exists(path) and open(path, "rb").read(1) == b"\x80"


def report_file(rows, d):
    path = os.path.join(d, "keys.rep")
    if not os.path.exists(path):
        return False
    lines = open(path, "rb").read().split(b"\r\n")
    return len(lines) == 63 and lines[0] == b"C:\\SRC\\PRINTF.C" and lines[-1] == b""


TOTAL = MODULES + 2
BAR = bars.MAIN

# (keys, typed text or None, the effect)
STEPS = [
    (["Down"], None, record(2, TOTAL)),
    (["Up"], None, record(1, TOTAL)),
    (["PgDn"], None, both(record(24, TOTAL), row(2, "M22.C"))),
    (["PgDn"], None, both(record(47, TOTAL), row(2, "M45.C"))),
    (["PgUp"], None, both(record(24, TOTAL), row(2, "M22.C"))),
    (["End"], None, both(record(TOTAL, TOTAL), row(22, "M60.C"))),
    (["Home"], None, both(record(1, TOTAL), row(2, "PRINTF.C"))),
    (["Ctrl+End"], None, both(record(TOTAL, TOTAL), row(22, "M60.C"))),
    (["Ctrl+Home"], None, both(record(1, TOTAL), row(2, "PRINTF.C"))),
    (["Ctrl+PgDn"], None, both(record(TOTAL, TOTAL), row(22, "M60.C"))),
    (["Ctrl+PgUp"], None, both(record(1, TOTAL), row(2, "PRINTF.C"))),
    # Enter with /e: folded, publics, externals, folded.
    (["Enter"], None, both(record(1, TOTAL + 2), row(3, "_printf"))),
    (["Enter"], None, both(record(1, TOTAL + 1), row(3, "_fputc"))),
    (["Enter"], None, both(record(1, TOTAL), row(3, "STREAM.CPP"))),
    (["F3"], None, both(record(1, 2 * TOTAL + 1), row(3, "_printf"), row(6, " write"))),
    (["F5"], None, row(6, "@Stream@write")),
    (["F5"], None, both(row(6, " write"), nowhere("@Stream@"))),
    (["Alt+F3"], None, both(record(1, 2 * TOTAL), row(3, "_fputc"), row(5, "_malloc"))),
    (["Alt+F3"], None, both(record(1, TOTAL), row(3, "STREAM.CPP"))),
    (["Alt+F2 (Esc prefix)"], None, detail(True)),
    (["Alt+F2 (CSI modifier)"], None, detail(False)),
    (["F1"], None, anywhere("About Quorel")),
    (["Esc"], None, both(nowhere("About Quorel"), row(24, BAR))),  # closes it only
    (["F2"], None, both(anywhere("More Info"), anywhere("File length 8192"))),
    (["Enter"], None, nowhere("More Info")),
    (["F7"], None, row(7, "String ")),
    ([], "m1?.c", row(7, "Stringm1?.c")),
    (["Enter"], None, both(record(12, TOTAL), row(2, "M10.C"), nowhere("String"))),
    (["Shift+F7"], None, both(record(13, TOTAL), row(2, "M11.C"))),
    (["Ctrl+N"], None, both(record(14, TOTAL), row(2, "M12.C"))),
    (["Home"], None, record(1, TOTAL)),
    (["Ctrl+S"], None, row(7, "StringM1?.C")),  # the last text, in capitals
    (["Del"], None, row(7, "String1?.C ")),  # the cursor's character goes
    ([], "M", row(7, "StringM1?.C")),
    (["Enter"], None, both(record(12, TOTAL), row(2, "M10.C"), nowhere("String"))),
    (["F4"], None, export_file),
    (["F9"], None, report_file),
]

QUIT_KEYS = ["Esc", "Alt+X", "F10"]


def run(start, binary, launcher=(), tool=None, steps=None, quit_keys=None):
    """start(cwd, argv) gives a driver with press(key), type(text),
    wait(test, what) (test on the 25 rows), quit_check(what) and close().
    `launcher` goes before the program on its command line, `tool` runs the
    library generator (see make_library); `steps` and `quit_keys` stand in
    for STEPS and QUIT_KEYS."""
    where, name = make_library(binary, tool)
    try:
        run_in(start, list(launcher) + [binary], where, name, steps or STEPS,
               quit_keys or QUIT_KEYS)
    finally:
        shutil.rmtree(where, ignore_errors=True)
    print("ok")


def run_in(start, command, where, name, steps, quit_keys):
    check(os.path.getsize(os.path.join(where, name)) == 8192, "the library's size")
    argv = command + [name, "/e"]
    d = start(where, argv)
    try:
        first = both(row(24, BAR), record(1, TOTAL), row(0, "Vellumark"))
        d.wait(lambda rows: first(rows, where), "the first frame")
        for n, (keys, text, effect) in enumerate(steps):
            what = "step %d: %s" % (n + 1, " ".join(keys) or repr(text))
            for k in keys:
                d.press(k)
            if text:
                d.type(text)
            d.wait(lambda rows: effect(rows, where), what)
    finally:
        d.close()
    for k in quit_keys:
        d = start(where, argv)
        try:
            d.wait(lambda rows: record(1, TOTAL)(rows, where), "the first frame")
            d.press(k)
            d.quit_check(k)
        finally:
            d.close()
