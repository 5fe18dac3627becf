"""The viewer in a real terminal emulator, used as a user would, with what
the Terminals table of docs/TERMINALS.md says of it: the first frame in 24-bit colour,
every key of the README's table (keys.py), the overwrite question answered
with Ctrl+J (no) and y (yes), clicks on the key bar and the scroll bar
alone and with Ctrl or Shift held, a wheel notch each way (and none in the
information box), a resize below 80x25, above it (clicks outside the
screen) and back, and the terminal as it was after quitting. What a
terminal sets and keeps for itself is in TERMINALS below, as measured; a
terminal that begins to pass such a key on, or stops passing one, fails
here. test_x11_emulators.py runs it in the X terminals on Xvfb (their held
Shift and Alt are in test_x11_held_modifiers.py), test_terminals_wayland.py in
foot on sway, with the held Shift and Alt.

A desk is where the terminal runs: key(name) (xdotool's key names),
type(text), hold(modifier, action) ('ctrl', 'shift' or 'alt' held while
action runs), terminal(name, argv, follow) (an xvfb.Terminal or the like),
give(folder) (the terminal's user may write there), reachable(path) (a
path to the file that user can run) and close()."""
import os
import re
import shutil
import subprocess
import time

import bars
from harness import check
import keys

# xdotool's name of each key of keys.STEPS.
XKEYS = {
    "Up": "Up", "Down": "Down", "PgUp": "Prior", "PgDn": "Next", "Home": "Home", "End": "End",
    "Ctrl+Home": "ctrl+Home", "Ctrl+End": "ctrl+End", "Ctrl+PgUp": "ctrl+Prior",
    "Ctrl+PgDn": "ctrl+Next", "Enter": "Return", "Del": "Delete", "Esc": "Escape", "F1": "F1",
    "F2": "F2", "F3": "F3", "F4": "F4", "F5": "F5", "F7": "F7", "F9": "F9", "F10": "F10",
    "Alt+F3": "alt+F3", "Alt+F2 (Esc prefix)": "alt+F2", "Alt+F2 (CSI modifier)": "alt+F2",
    "Shift+F7": "shift+F7", "Ctrl+S": "ctrl+s", "Ctrl+N": "ctrl+n", "Alt+X": "alt+x",
}

KEYSYM = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
# Alt goes down this long before the key of an Alt chord, as a user's hand
# does it: a terminal's Esc prefix counts as Alt only while the X server,
# asked every few milliseconds, has it held.
ALT_LEAD = 0.1
STATUS_ANSWER = re.compile(rb"\x1b\[0n")

# The middle of the key bar's slot of each function key.
SLOT = {"F%d" % (n + 1): (8 * n + 4, 24) for n in range(10)}

# What each terminal sets and keeps for itself, as measured:
#   sets:   its TERM and COLORTERM (empty: not set);
#   keeps:  key -> (what it sends instead, or None for nothing; what the
#           user does instead in the key table: keys to press, or a cell
#           (col, row) to click);
#   ctrl_click: whether Ctrl+click on the bar reaches the program;
#   wheel:  reports per wheel notch;
#   resizes: False where the window cannot be resized here (not measured);
#   colours: "exact" where 24-bit colours show as given, "near" where
#           the terminal shows the nearest of its 256 colours;
# Shift+click is every terminal's selection: it reaches no program.
TERMINALS = {
    "xterm": dict(sets=("xterm", ""), keeps={}, ctrl_click=False, wheel=1),
    "urxvt": dict(sets=("rxvt-unicode-256color", "rxvt-xpm"), keeps={}, ctrl_click=True,
                  wheel=1),
    "st": dict(sets=("st-256color", ""), keeps={}, ctrl_click=True, wheel=1),
    # F1 asks whether to read its manual online; Esc answers no.
    "xfce4-terminal": dict(sets=("xterm-256color", "truecolor"),
                           keeps={"F1": (None, ["Escape", SLOT["F1"]])}, ctrl_click=True,
                           wheel=1),
    "kitty": dict(sets=("xterm-kitty", "truecolor"), keeps={}, ctrl_click=True, wheel=1),
    "alacritty": dict(sets=("alacritty", "truecolor"), keeps={}, ctrl_click=True, wheel=2),
    "konsole": dict(sets=("xterm-256color", "truecolor"), keeps={}, ctrl_click=True, wheel=1),
    # mlterm on Xvfb keeps its size when its window is made smaller.
    "mlterm": dict(sets=("mlterm", ""), keeps={}, ctrl_click=False, wheel=1, colours="near",
                   resizes=False),
    "foot": dict(sets=("foot", "truecolor"), keeps={}, ctrl_click=True, wheel=1),
}

# The PC's colours, exactly as 24-bit SGR gives them.
GREY, CYAN, BLUE = 0xAAAAAA, 0x00AAAA, 0x0000AA
NEAR = 0x28
QUESTION = "File exist. Write over ?"
ALT_BAR, SHIFT_BAR, ALT_HELP = bars.ALT, bars.SHIFT, "Alt+X"
# A slot of the main bar without a label: the bar's colour, no character on it.
EMPTY_SLOT = bars.empty_slot_cell(bars.MAIN)
SETTLE = 0.5  # seconds in which an action that should not come would show
MOUSE_REPORT = re.compile(rb"\x1b\[<(\d+);(\d+);(\d+)[Mm]")


def reports(data):
    """The SGR mouse reports in data: (button code, col, row)."""
    return [(int(b), int(c) - 1, int(r) - 1) for b, c, r in MOUSE_REPORT.findall(data)]


def left_button(data):
    """The reports of the left button going down or up (not motion)."""
    return [r for r in reports(data) if r[0] & 0xE3 == 0]


class X11:
    """The desk of a terminal on Xvfb."""

    def __init__(self):
        from xvfb import Xvfb
        self.x = Xvfb()

    def key(self, name):
        if not name.startswith("alt+"):
            self.x.key(name)
            return

        def chord():
            time.sleep(ALT_LEAD)
            self.x.key(name[len("alt+"):])
            time.sleep(ALT_LEAD)
        self.hold("alt", chord)

    def type(self, text):
        self.x.xdotool("type", "--delay", 30, text)

    def hold(self, modifier, action):
        key = KEYSYM[modifier]
        self.x.keydown(key)
        try:
            action()
        finally:
            self.x.keyup(key)

    def terminal(self, name, argv, follow):
        try:
            t = self.x.terminal(name, argv, follow=follow)
        except AssertionError as e:  # once more, on a loaded machine
            print("%s; once more" % e)
            t = self.x.terminal(name, argv, follow=follow)
        cols, rows = t.cell_size()
        if follow and (cols < 80 or rows < 25):
            # Konsole opens smaller than asked: made larger, as a user would.
            w, h = t.size()
            self.x.xdotool("windowsize", t.window, w * 84 // cols, h * 27 // rows)
            t.wait_for(lambda _: min(a - b for a, b in zip(t.cell_size(), (80, 25))) >= 0,
                       what="%s made 80x25 or larger" % name)
        return t

    def give(self, folder):
        pass

    def reachable(self, path):
        return path

    def close(self):
        self.x.close()


class Wayland:
    """The desk of foot on sway."""

    def __init__(self):
        from wayland import Sway
        self.w = Sway()

    def key(self, name):
        self.w.key(name)

    def type(self, text):
        self.w.type(text)

    def hold(self, modifier, action):
        # wtype holds a key only while it runs: as from a keyboard, the
        # modifier key's own press and the state, for two seconds, in which
        # the action must be done.
        from wayland import SETTLE_MS
        key = KEYSYM[modifier]
        held = subprocess.Popen(["wtype", "-s", str(SETTLE_MS), "-M", modifier, "-P", key,
                                 "-s", "2000", "-p", key, "-m", modifier], env=self.w.env)
        try:
            time.sleep(0.4)
            action()
        finally:
            held.wait(10)

    def terminal(self, name, argv, follow):
        return self.w.foot(argv, follow)

    def give(self, folder):
        self.w.give(folder)

    def reachable(self, path):
        return self.w.reachable(path)

    def close(self):
        self.w.close()


class Session:
    def __init__(self, desk, name, where, argv, follow=False):
        self.desk, self.name = desk, name
        # The program runs in the library's folder, in 24-bit colour.
        self.t = desk.terminal(name, ["env", "-C", where, "COLORTERM=truecolor"] + argv, follow)
        self.t.wait_for(lambda s: keys.record(1, keys.TOTAL)([s.text(r) for r in range(25)],
                                                               where),
                        timeout=20, what="the first frame")
        self.t.focus()

    def wait(self, test, what, timeout=5.0):
        try:
            self.t.wait_for(lambda s: test([s.text(r) for r in range(25)], None), timeout,
                            "%s: %s" % (self.name, what))
        except AssertionError as e:
            raise AssertionError("%s\nthe terminal's last input: %r" %
                                 (e, self.t.read(".in")[-160:])) from None

    def still(self, test, what):
        """test holds now and still after SETTLE."""
        self.wait(test, what)
        time.sleep(SETTLE)
        self.t.pump()
        check(test([self.t.screen.text(r) for r in range(25)], None),
              "%s: %s did not last:\n%s" % (self.name, what, self.t.screen.dump()))

    def typed_since(self, mark):
        """What reached the program since mark, less the terminal's answers to
        the status request the program sends after each frame."""
        return STATUS_ANSWER.sub(b"", self.t.read(".in")[mark:])


def near(a, b):
    """Within the step between neighbours of xterm's 256-colour cube."""
    return all(abs((a >> k & 255) - (b >> k & 255)) <= NEAR for k in (0, 8, 16))


def first_frame_colours(s, profile):
    """The cells in the PC's colours, exactly or (colours "near") as the
    nearest of the terminal's 256, some not the same; the terminal may show
    the frame a moment after the program has written it."""
    exact = profile.get("colours", "exact") == "exact"
    end = time.monotonic() + 5
    while True:
        at = s.t.locate([GREY, CYAN]) if exact else s.t.sample()
        cells = [] if at is None else [(what, at(*cell), want) for what, cell, want in (
            ("the title row (grey)", (60, 0), GREY), ("the list (grey)", (60, 12), GREY),
            ("an empty slot of the key bar (cyan)", EMPTY_SLOT, CYAN),
            ("the cursor bar (blue)", (40, 2), BLUE))]
        wrong = ["%s is #%06X, not #%06X" % c for c in cells
                 if not (c[1] == c[2] if exact else near(c[1], c[2]))]
        if at is None:
            wrong = ["no cell in the PC's grey or cyan"]
        elif not exact and all(got == want for _, got, want in cells):
            wrong = ["every colour exact, none only near"]
        if not wrong:
            return
        check(time.monotonic() < end, "%s: no 24-bit colour: %s" % (s.name, "; ".join(wrong)))
        time.sleep(0.2)


def held_modifiers(s):
    """Alt held: the Alt bar and the Alt help, and a click on slot 2 is
    Alt+F2 (the detail view); Shift held: the Shift bar; each goes with the
    key."""
    plain = s.t.screen.text(2)

    def with_alt():
        s.wait(keys.both(keys.row(24, ALT_BAR), keys.anywhere(ALT_HELP)), "Alt held", 1.0)
        s.t.click(*SLOT["F2"])
        s.wait(lambda rows, d: rows[2] != plain, "Alt+click on slot 2", 1.0)
    s.desk.hold("alt", with_alt)
    s.wait(keys.both(keys.row(24, keys.BAR), keys.nowhere(ALT_HELP)), "Alt released")
    s.desk.hold("shift", lambda: s.wait(keys.row(24, SHIFT_BAR), "Shift held", 1.0))
    s.wait(keys.row(24, keys.BAR), "Shift released")
    s.desk.key("alt+F2")
    s.still(lambda rows, d: rows[2] == plain, "Alt+F2: the detail view off")


def key_table(s, where, profile):
    for n, (names, text, effect) in enumerate(keys.STEPS):
        for k in names:
            kept = profile["keeps"].get(k)
            if kept is None:
                s.desk.key(XKEYS[k])
                continue
            sends, stand_in = kept
            mark = len(s.t.read(".in"))
            s.desk.key(XKEYS[k])
            if sends is None:
                time.sleep(SETTLE)
                check(s.typed_since(mark) == b"", "%s: %s reached the program" % (s.name, k))
            else:
                s.t.wait_for(lambda _: sends in s.typed_since(mark), what="%s as %r" % (k, sends))
            for action in stand_in:
                if isinstance(action, tuple):
                    s.t.click(*action)
                else:
                    s.desk.key(action)
        if text:
            s.desk.type(text)
        s.t.wait_for(lambda sc: effect([sc.text(r) for r in range(25)], where),
                     what="%s: key step %d (%s)" % (s.name, n + 1, " ".join(names) or text))


def overwrite_question(s, where):
    """F4 again on the module just exported: Ctrl+J (a line feed, not
    Enter) answers no and keeps the file, y replaces it."""
    path = os.path.join(where, "M10_C.obj")
    for key, replaced in (("ctrl+j", False), ("y", True)):
        before = os.stat(path).st_mtime_ns
        time.sleep(0.01)  # a new file's time differs
        s.desk.key("F4")
        s.wait(keys.anywhere(QUESTION), "the overwrite question")
        s.desk.key(key)
        s.wait(keys.nowhere(QUESTION), "the question answered with %s" % key)
        s.t.wait_for(lambda _: (os.stat(path).st_mtime_ns != before) == replaced, timeout=2.0,
                     what="%s: %s kept the file" % (s.name, key) if not replaced else
                     "%s: %s replaced the file" % (s.name, key))
        if not replaced:
            time.sleep(SETTLE)
            check(os.stat(path).st_mtime_ns == before, "%s: %s replaced the file" % (s.name, key))


def mouse(s, profile):
    record = lambda n: keys.record(n, keys.TOTAL)
    s.desk.key("Home")
    s.wait(record(1), "Home")

    s.t.click(79, 20)  # the scroll bar below its thumb: Down
    s.still(record(2), "a click below the thumb")
    s.t.click(79, 2)  # above it: Up
    s.still(record(1), "a click above the thumb")

    s.t.click(*SLOT["F2"])
    s.still(keys.anywhere("More Info"), "a click on slot 2")
    s.t.click(40, 12, 5)  # the wheel in the box's wait does nothing
    s.still(keys.both(keys.anywhere("More Info"), record(1)), "a wheel notch in the info box")
    s.desk.key("Return")
    s.wait(keys.nowhere("More Info"), "the info box closed")

    for button, down in ((5, True), (4, False)):
        mark = len(s.t.read(".in"))
        s.t.click(40, 12, button)
        lines = 3 * profile["wheel"]
        s.still(record(1 + lines if down else 1), "a wheel notch %s" % ("down" if down else "up"))
        notches = [r for r in reports(s.typed_since(mark)) if r[0] & 0xE3 in (64, 65)]
        check(len(notches) == profile["wheel"] and
              all(r[0] == (65 if down else 64) for r in notches),
              "%s: a wheel notch sent %r" % (s.name, notches))

    # Ctrl or Shift held: slot 7 as Shift+F7, search again from the line
    # after the top line for the text of the key table's search.
    for modifier, passes in (("ctrl", profile["ctrl_click"]), ("shift", False)):
        mark = len(s.t.read(".in"))
        s.desk.hold(modifier, lambda: s.t.click(*SLOT["F7"]))
        if passes:
            s.still(record(12), "%s+click on slot 7" % modifier)
            s.desk.key("Home")
            s.wait(record(1), "Home")
        else:
            s.still(record(1), "%s+click on slot 7 kept by the terminal" % modifier)
            check(not left_button(s.typed_since(mark)),
                  "%s: %s+click reached the program: %r" % (s.name, modifier, s.typed_since(mark)))
            s.desk.key("Home")
            s.wait(record(1), "after %s+click" % modifier)


def resize(s):
    """Too small: the notice; larger: the screen, where clicks right of the
    key bar (F10's slot at its edge) and below the scroll bar are no clicks;
    80x25: the screen again."""
    frame = keys.both(keys.record(1, keys.TOTAL), keys.row(24, keys.BAR))
    s.t.resize(60, 20)
    s.wait(keys.row(0, "quorel needs an 80x25 window (now 60x20)"), "the notice at 60x20")
    s.t.resize(90, 28)
    s.wait(frame, "the frame at 90x28")
    relocate(s)
    for col, row in ((85, 24), (79, 26)):
        mark = len(s.t.read(".in"))
        s.t.click(col, row)
        s.t.wait_for(lambda _: left_button(s.typed_since(mark)), what="the click's report")
        s.still(frame, "a click at (%d, %d), outside the screen" % (col, row))
    check(s.t.exit_code(0.0) is None, "%s: a click right of the key bar quit" % s.name)
    s.t.resize(80, 25)
    s.wait(frame, "the frame again")
    relocate(s)


def relocate(s):
    """The cells found again where a resize may have moved them (sway keeps
    a floating window's centre), once the terminal shows the new frame."""
    if s.t.cells is None:
        return
    end = time.monotonic() + 5
    while True:
        at = s.t.locate([GREY, CYAN])
        if at and at(60, 0) == GREY and at(*EMPTY_SLOT) == CYAN and at(40, 2) == BLUE:
            return
        check(time.monotonic() < end, "%s: the cells not found after a resize" % s.name)
        time.sleep(0.2)


LOADED_EXIT = 20  # seconds


def quit_by(s, key):
    """Presses a quit key and gives the exit code. A press the terminal never
    passed on (the X focus still on its way on a loaded machine) is pressed
    once more; one that reached the program must end it."""
    mark = len(s.t.read(".in"))
    s.desk.key(key)
    code = s.t.exit_code()
    if code is None and not s.typed_since(mark):
        s.desk.key(key)
        code = s.t.exit_code()
    if code is None:
        # On a loaded machine (the sanitizer build beside a whole parallel
        # suite) the program may take longer to end: a press that reached it
        # is given more time, not pressed again.
        code = s.t.exit_code(timeout=LOADED_EXIT)
    return code


def quit_and_restored(s):
    check(quit_by(s, "Escape") == 0, "%s: Esc: exit code" % s.name)
    # The relay asks the modes; the device attributes answer comes last.
    s.t.wait_for(lambda _: re.search(rb"\x1b\[\?[\d;]*c", s.t.read(".after")),
                 what="the terminal's answers after quitting")
    answers = s.t.read(".after")
    # DECRQM: 1 set, 3 always set; 2 reset, 4 always reset; 0 unknown.
    modes = re.findall(rb"\x1b\[\?(\d+);(\d)\$y", answers)
    for mode, value in modes:
        want = b"130" if mode in (b"25", b"7") else b"240"  # the cursor shown, wrapping on
        check(value in want,
              "%s: mode %s left %s after quitting" % (s.name, mode.decode(), value.decode()))
    flags = re.search(rb"\x1b\[\?(\d+)u", answers)
    check(flags is None or flags.group(1) == b"0",
          "%s: kitty keyboard flags %r left after quitting" % (s.name, flags))
    print("%s: after quitting %d modes answered as before%s" %
          (s.name, len(modes), ", kitty flags 0" if flags else ""))
    mark = len(answers)
    s.t.click(40, 12)
    s.desk.key("a")
    s.t.wait_for(lambda _: b"a" in s.t.read(".after")[mark:], what="a key after quitting")
    check(s.t.read(".after")[mark:] == b"a",
          "%s: after quitting a click and 'a' came as %r" % (s.name, s.t.read(".after")[mark:]))


def check_terminal(desk, name, binary, held=False):
    """desk: X11 or Wayland; held: also the held modifiers."""
    profile = TERMINALS[name]
    d = desk()
    where, lib = keys.make_library(binary)
    try:
        d.give(where)
        argv = [d.reachable(binary), lib, "/e"]
        s = Session(d, name, where, argv, follow=True)
        sets = tuple(v.decode() for v in s.t.read(".term").split(b"\n")[:2])
        check(sets == profile["sets"], "%s sets TERM and COLORTERM %r" % (name, sets))
        first_frame_colours(s, profile)
        if held:
            held_modifiers(s)
        key_table(s, where, profile)
        overwrite_question(s, where)
        mouse(s, profile)
        if profile.get("resizes", True):
            resize(s)
        else:
            print("%s: resize not measured" % name)
        quit_and_restored(s)
        for k in ("alt+x", "F10"):
            s = Session(d, name, where, argv)
            check(quit_by(s, k) == 0, "%s: %s: exit code" % (name, k))
    finally:
        d.close()
        shutil.rmtree(where, ignore_errors=True)


