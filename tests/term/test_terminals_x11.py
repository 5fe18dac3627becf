"""The viewer in each real terminal emulator on Xvfb (terminals.py says
what is checked). Terminals not installed are skipped."""
import shutil
import sys
import time

from harness import SKIP, args
import terminals
from xvfb import TERMINALS as COMMANDS, needs

binary, _ = args()
needs("Xvfb", "xdotool", "import")
present = [n for n in COMMANDS if shutil.which(COMMANDS[n][0])]
for n in COMMANDS:
    if n not in present:
        print("SKIP %s: not installed" % n)
if not present:
    sys.exit(SKIP)
for n in (sys.argv[3:] or present):
    start = time.monotonic()
    terminals.check_terminal(terminals.X11, n, binary)
    print("%s: ok (%.1f s)" % (n, time.monotonic() - start))
print("ok")
