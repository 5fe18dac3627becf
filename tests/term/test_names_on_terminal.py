"""A library's names in --list and --find on a terminal: no byte of a name
acts on it. In a locale that is not UTF-8 the names are their code page 866
bytes, and an 8-bit terminal takes 0x80-0x9F as C1 controls (0x9D is OSC:
`9D '2;PWN' 9C` would set xterm's title); on a terminal these show as '?', as
the C0 controls and DEL do, and the other bytes stay. Redirected, the bytes
are kept exactly. In UTF-8 every byte is its PC glyph.

    test_names_on_terminal.py QUOREL SOURCE_DIR
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import tty

from harness import args, mklib

binary, _ = args()
tool = mklib(binary)

MODULE = b"\x9d2;PWN\x9c"                 # OSC 2;PWN ST on an 8-bit terminal
PUBLIC = b"_a\x85b\x7fc\xe0\x1b"          # NEL, DEL, CP866 'p' (0xE0), ESC
SHOWN_C = {MODULE: b"?2;PWN?", PUBLIC: b"_a?b?c\xe0?"}
SHOWN_UTF8 = {MODULE: "Э2;PWNЬ".encode(), PUBLIC: "_aЕb⌂cр←".encode()}

failures = []


def run_on_pty(argv, env):
    """Standard output on a pseudo-terminal (no newline translation), read
    until the program ends."""
    master, slave = os.openpty()
    tty.setraw(slave)
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE, env=env)
    os.close(slave)
    out = b""
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            child.kill()
            break
        try:
            data = os.read(master, 4096)
        except OSError:  # the pty's other end is closed
            break
        if not data:
            break
        out += data
    os.close(master)
    err = child.stderr.read()
    return child.wait(), out, err


def check(what, code, out, want_code, want_lines):
    if code != want_code:
        failures.append("%s: exit %d, not %d" % (what, code, want_code))
    for line in want_lines:
        if line not in out:
            failures.append("%s: %r not in %r" % (what, line, out))


where = tempfile.mkdtemp(prefix="quorel-names-")
try:
    with open(os.path.join(where, "c1.txt"), "wb") as f:
        f.write(b"module " + MODULE + b"\npublic " + PUBLIC + b"\n")
    lib = os.path.join(where, "c1.lib")
    subprocess.run([tool, os.path.join(where, "c1.txt"), lib], check=True,
                   stdout=subprocess.DEVNULL)
    cases = (("C", SHOWN_C, b" \xc0\xc4 ", "_a?b?c??"),
             ("C.UTF-8", SHOWN_UTF8, " └─ ".encode(), "_aЕb⌂cр←"))
    for locale, shown, branch, pattern in cases:
        env = dict(os.environ, LC_ALL=locale)
        forms = ((["--list"], shown[MODULE] + b"\n" + branch + shown[PUBLIC] + b"\n"),
                 # The module's offset: the first page after the header's.
                 (["--find", pattern], shown[MODULE] + b"\t" + shown[PUBLIC] + b"\tpublic\t16\n"))
        for form, want in forms:
            what = "%s %s on a terminal" % (locale, form[0])
            code, out, err = run_on_pty([binary] + form + [lib], env)
            check(what, code, out, 0, [want])
            if locale == "C" and any(0x80 <= b <= 0x9F or b == 0x7F or
                                     (b < 0x20 and b not in b"\t\n") for b in out):
                failures.append("%s: a control byte reached the terminal: %r" % (what, out))
            if err:
                failures.append("%s: standard error %r" % (what, err))
    # Redirected: the bytes as they are, C0 controls and DEL as '?' (as always).
    r = subprocess.run([binary, "--list", lib], env=dict(os.environ, LC_ALL="C"),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    check("C --list to a pipe", r.returncode, r.stdout, 0,
          [MODULE + b"\n \xc0\xc4 _a\x85b?c\xe0?\n"])
finally:
    shutil.rmtree(where, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("ok")
