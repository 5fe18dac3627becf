"""The input log: with QUOREL_INPUT_LOG naming a file, each read from the
terminal is logged with its bytes and the keys decoded from it: a read of
one key, of several, of a mouse report that is no key; a second run adds to
the file instead of replacing it."""
import os
import re
import tempfile

import bars
from harness import Quorel, args, check

binary, lib = args()

# (bytes sent in one write, the key codes the log must show for them)
SENT = [
    (b"\x1b[B", ["5000"]),  # Down
    (b"\x1b[B\x1b[A\x1bOR", ["5000", "4800", "3D00"]),  # Down, Up and F3 in one read
    (b"\x1b[<35;10;10M", []),  # a mouse move: no key
    (b"\x1b[15~", ["3F00"]),  # F5
]
QUIT = b"\x1b[21~"  # F10


def session(log):
    q = Quorel([binary, lib], env={"QUOREL_INPUT_LOG": log})
    try:
        q.wait_text(24, bars.MAIN)
        for n, (data, _keys) in enumerate(SENT):
            q.send(data)
            # Each write is read on its own once the screen shows its effect
            # or the log has it.
            q.wait_for(lambda s: data.hex(" ") in read(log), what="write %d logged" % (n + 1))
        q.send(QUIT)
        check(q.wait_exit(5.0) == 0, "the program ended with 0")
    finally:
        q.close()


def read(path):
    if not os.path.exists(path):
        return ""
    with open(path, encoding="ascii") as f:
        return f.read()


with tempfile.TemporaryDirectory() as d:
    log = os.path.join(d, "input.log")
    session(log)
    lines = read(log).splitlines()
    check(lines and lines[0].startswith("quorel input log, "), "the log's first line: %r" % lines[:1])
    # After each read of what was sent, the keys of that read, or no keys line.
    for data, keys in SENT + [(QUIT, ["4400"])]:
        at = [i for i, line in enumerate(lines) if line.startswith("read ") and
              data.hex(" ") in line]
        check(at, "no read line with %r in:\n%s" % (data, "\n".join(lines)))
        i = at[0]
        m = re.fullmatch(r"read (\d+): ([0-9a-f ]+)  \|(.*)\|", lines[i])
        check(m and int(m.group(1)) == len(bytes.fromhex(m.group(2))) and
              len(m.group(3)) == int(m.group(1)), "the read line %r" % lines[i])
        following = lines[i + 1] if i + 1 < len(lines) else ""
        if keys:
            check(following == "keys %d: %s" % (len(keys), " ".join(keys)),
                  "after %r: %r, not the keys %s" % (data, following, keys))
        else:
            check(not following.startswith("keys "),
                  "after %r, a part of a key: %r" % (data, following))

    session(log)
    runs = [line for line in read(log).splitlines() if line.startswith("quorel input log, ")]
    check(len(runs) == 2, "two runs in the log: %d" % len(runs))
print("ok")
