"""The viewer in each real terminal emulator on Xvfb (terminals.py says
what is checked), four at a time, each on a server of its own. Terminals
not installed are skipped."""
import concurrent.futures
import shutil
import sys
import time
import traceback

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


def run(name):
    start = time.monotonic()
    try:
        terminals.check_terminal(terminals.X11, name, binary)
    except Exception:
        return "%s: FAILED\n%s" % (name, traceback.format_exc())
    return "%s: ok (%.1f s)" % (name, time.monotonic() - start)


with concurrent.futures.ThreadPoolExecutor(4) as pool:
    results = list(pool.map(run, sys.argv[3:] or present))
print("\n".join(results))
if any("FAILED" in r for r in results):
    sys.exit(1)
print("ok")
