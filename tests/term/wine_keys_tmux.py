"""quorel.exe on the Windows console that Wine gives a terminal, in tmux: Wine
turns the pane's keys into console input records (F1 as virtual key 0x70,
scan code 0x3B, down then up), so the first frame, every key of the viewer's
table (keys.py), the files of F4 and F9, the quit keys with the user's
console given back, and the notice of a console smaller than 80x25 are
checked there.

The keys are sent as an xterm sends them. Wine's console gives a lone Esc as
virtual key VK_ESCAPE with no character, which the program takes by its
virtual key: Esc closes the popup and quits here as everywhere. Wine reads no
Esc prefix as Alt, so Alt+F2 is sent in its CSI form only.

Arguments: quorel.exe, the source folder, the Wine runner (cmake/wine-run,
with WINEPREFIX in the environment) and mklib.exe."""
import shutil
import time

import keys
import wine
from harness import Tmux

exe, wine_run, mklib_exe = wine.arguments("wine_keys_tmux.py")


class Pane:
    def __init__(self, cwd, argv):
        self.t = Tmux(argv, cwd=cwd)

    def press(self, key):
        # The bytes an xterm sends: Wine's console reads those, and not the
        # forms of other terminals that tmux would send for some keys (Home
        # and End as ESC [ 1 ~ and ESC [ 4 ~).
        self.t.run("send-keys", "-t", "q", "-H", *("%02x" % b for b in keys.KEYS[key][0]))

    def type(self, text):
        self.t.send_keys(text, literal=True)

    def wait(self, test, what):
        self.t.wait_for(lambda lines: len(lines) >= 25 and test(lines[:25]), what, timeout=15)

    def quit_check(self, what):
        # The user's screen buffer is active again: the viewer's rows are gone.
        self.t.wait_for(lambda lines: any("EXIT=0" in x for x in lines) and
                        not any("Vellumark" in x for x in lines),
                        what + ": exit code 0 and the console as it was", timeout=15)

    def close(self):
        self.t.close()


# Where Wine reads no Esc prefix for Alt: the same effect by the CSI form.
INSTEAD = {"Alt+F2 (Esc prefix)": "Alt+F2 (CSI modifier)"}
steps = [([INSTEAD.get(k, k) for k in ks], text, effect) for ks, text, effect in keys.STEPS]
keys.run(Pane, exe, launcher=[wine_run], tool=[wine_run, mklib_exe], steps=steps,
         quit_keys=["Esc", "Alt+X", "F10"])

# A console smaller than 80x25 shows the notice in its place; the keys still
# work. Ctrl+C, which Wine's console signals, is a key the viewer ignores: the
# program goes on and F10 ends it.
where, name = keys.make_library(exe, [wine_run, mklib_exe])
small = Tmux([wine_run, exe, name], cols=70, rows=20, cwd=where)
notice = "quorel needs an 80x25 window (now 70x20)"
try:
    small.wait_for(lambda lines: any(notice in x for x in lines), "the notice", timeout=15)
    small.send_keys("C-c")
    time.sleep(0.5)
    lines = small.lines()
    if not any(notice in x for x in lines) or any("EXIT=" in x for x in lines):
        raise AssertionError("Ctrl+C ended the program:\n" + "\n".join(lines))
    small.send_keys("F10")
    small.wait_for(lambda lines: any("EXIT=0" in x for x in lines), "F10: exit code 0",
                   timeout=15)
finally:
    small.close()
    shutil.rmtree(where, ignore_errors=True)
print("ok")
