"""Held Shift and Alt in real terminal emulators on Xvfb, which send nothing
for a modifier pressed alone: the program reads them from the X server.
Holding Alt shows the Alt bar and the Alt help and releasing takes them
away; holding Shift shows the Shift bar; Alt+F2 and Alt+click on the bar's
slot 2 each toggle the detail view once, and so does a quick tap of Alt+F2
(Alt let go before the server is asked); with the focus on another window a
held Alt shows nothing. Terminals not installed are skipped."""
import shutil
import sys
import time

import bars
from harness import SKIP, args, check
from xvfb import TERMINALS, Xvfb

MAIN_BAR, ALT_BAR, SHIFT_BAR = bars.MAIN, bars.ALT, bars.SHIFT
ALT_HELP = "Alt+X"
GREY, CYAN = 0xAAAAAA, 0x00AAAA  # the PC's colours of the title row and the key bar's labels
SETTLE = 0.4  # seconds in which a second action, or a bar that should not come, would show

binary, lib = args()
present = [name for name in TERMINALS if shutil.which(TERMINALS[name][0])]
for name in TERMINALS:
    if name not in present:
        print("SKIP %s: not installed" % name)
if not present:
    sys.exit(SKIP)


def check_terminal(x, name):
    # In 24-bit colour, so that the cells can be found in Konsole's window,
    # which also holds a tool bar.
    t = x.terminal(name, ["env", "COLORTERM=truecolor", binary, lib])
    t.wait_text(24, MAIN_BAR, timeout=15)
    t.wait_text(0, "Record 1 /")
    if shutil.which("import"):
        t.locate([GREY, CYAN])
    check(t.windowid, "%s sets WINDOWID" % name)
    t.focus()

    x.keydown("Alt_L")
    t.wait_text(24, ALT_BAR)
    t.wait_for(lambda s: t.shows(ALT_HELP), what="the Alt help")
    x.keyup("Alt_L")
    t.wait_text(24, MAIN_BAR)
    t.wait_for(lambda s: not t.shows(ALT_HELP), what="the Alt help gone")

    x.keydown("Shift_R")
    t.wait_text(24, SHIFT_BAR)
    x.keyup("Shift_R")
    t.wait_text(24, MAIN_BAR)

    plain = t.screen.text(2)
    x.keydown("Alt_L")
    t.wait_text(24, ALT_BAR)
    x.key("F2")
    x.keyup("Alt_L")
    t.wait_for(lambda s: s.text(2) != plain, what="the detail view after Alt+F2")
    detail = t.screen.text(2)
    time.sleep(SETTLE)
    t.pump()
    check(t.screen.text(2) == detail, "%s: Alt+F2 acted more than once" % name)

    x.keydown("Alt_L")
    t.wait_text(24, ALT_BAR)
    t.click(12, 24)
    x.keyup("Alt_L")
    t.wait_for(lambda s: s.text(2) == plain, what="the detail view off after Alt+click")
    time.sleep(SETTLE)
    t.pump()
    check(t.screen.text(2) == plain, "%s: Alt+click acted more than once" % name)
    t.wait_text(24, MAIN_BAR)

    # A quick tap of Alt+F2 (xdotool's chord: Alt let go within milliseconds,
    # before the X server is asked): rxvt's Esc before the key's sequence
    # still makes it Alt+F2, not Esc (which would quit) and F2.
    for view, what in ((detail, "on"), (plain, "off")):
        x.key("alt+F2")
        t.wait_for(lambda s: s.text(2) == view,
                   what="the detail view %s after a quick Alt+F2" % what)
        time.sleep(SETTLE)
        t.pump()
        check(t.screen.text(2) == view, "%s: a quick Alt+F2 acted more than once" % name)

    other = x.other_window()
    t.focus(other)
    x.keydown("Alt_L")
    time.sleep(SETTLE)
    t.pump()
    check(MAIN_BAR in t.screen.text(24) and not t.shows(ALT_HELP),
          "%s: a held Alt showed with the focus elsewhere:\n%s" % (name, t.screen.dump()))
    x.keyup("Alt_L")

    t.focus()
    x.key("Escape")
    check(t.exit_code() == 0, "%s: exit code" % name)


for name in present:
    x = Xvfb()
    try:
        check_terminal(x, name)
        print("%s: ok" % name)
    finally:
        x.close()
print("ok")
