"""The viewer in foot on a headless sway (terminals.py says what is
checked, here with the held Shift and Alt too; wayland.py how foot is
driven). Skipped when sway, foot, wtype or
grim is missing."""
import time

from harness import args
import terminals

binary, _ = args()
start = time.monotonic()
terminals.check_terminal(terminals.Wayland, "foot", binary, held=True)
print("foot: ok (%.1f s)" % (time.monotonic() - start))
