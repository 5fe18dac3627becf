"""Where the X server cannot tell the held modifiers, everything works as
without it: no DISPLAY, a display with no server, a server that refuses
the program, QUOREL_NO_X11 set, a server that goes away while Alt is held,
a server that stops answering (before the start, or while Alt is held).
The modifiers of a mouse report still act on their click (Alt+click on
slot 2 is Alt+F2), and nothing of Xlib's reaches the screen. On a live
server and without WINDOWID, the terminal's focus reports decide."""
import time

import bars
from harness import Quorel, args, check, skip
from xvfb import Xvfb

SETTLE = 0.4  # seconds in which a bar that should not come would show
NO_SERVER = ":4999"

binary, lib = args()


def shows(q, text):
    return any(text in q.screen.text(r) for r in range(25))


def works_as_without_x(env, what, held=None):
    """The session of a terminal with no held modifiers: the main bar stays
    (with `held`, an xdotool key name, held on the server meanwhile), an
    Alt+click acts as Alt+F2, F2 and Esc act."""
    q = Quorel([binary, lib], env=env)
    try:
        q.wait_text(24, bars.MAIN)
        q.wait_text(0, "Record 1 /")
        if held:
            held.keydown("Alt_L")
        time.sleep(SETTLE)
        q.pump(0.05)
        check(bars.MAIN in q.screen.text(24), what + ": the main bar went")
        plain = q.screen.text(2)
        q.click(12, 24, modifiers=8)
        q.wait_for(lambda s: s.text(2) != plain, what=what + ": the detail view")
        q.wait_text(24, bars.MAIN, timeout=1.0)
        if held:
            held.keyup("Alt_L")
        q.send(b"\x1bOQ")  # F2
        q.wait_for(lambda s: shows(q, "More Info"), what=what + ": the information")
        q.send(b"\r\x1b")
        check(q.wait_exit(3.0) == 0, what + ": exit code")
        check(b"Xlib" not in q.raw and b"X11" not in q.raw and b"protocol" not in q.raw,
              what + ": Xlib's words on the screen")
    finally:
        q.close()


works_as_without_x({}, "no DISPLAY")
works_as_without_x({"DISPLAY": NO_SERVER}, "a display without a server")

try:
    x = Xvfb(auth=True)
except SystemExit:
    print("SKIP the cases on a live server (those without one passed)")
    raise
try:
    # Without its cookie the server refuses the program (and Xlib says why).
    works_as_without_x({"DISPLAY": x.display, "XAUTHORITY": "/nonexistent"},
                       "a server that refuses", held=x)
    works_as_without_x({"DISPLAY": x.display, "XAUTHORITY": x.authority, "QUOREL_NO_X11": "1"},
                       "QUOREL_NO_X11 set", held=x)

    q = Quorel([binary, lib], env={"DISPLAY": x.display, "XAUTHORITY": x.authority})
    try:
        q.wait_text(24, bars.MAIN)
        q.wait_text(0, "Record 1 /")
        x.keydown("Alt_L")
        q.wait_text(24, bars.ALT)
        q.wait_for(lambda s: shows(q, "Alt+X"), what="the Alt help")
        q.send(b"\x1b[O")  # the terminal lost the focus
        q.wait_text(24, bars.MAIN)
        check(not shows(q, "Alt+X"), "the Alt help stayed without the focus")
        q.send(b"\x1b[I")  # and has it back
        q.wait_text(24, bars.ALT)
        x.kill()  # the server goes while Alt is held
        q.wait_text(24, bars.MAIN)
        check(not shows(q, "Alt+X"), "the Alt help stayed with the server gone")
        q.send(b"\x1bOQ")
        q.wait_for(lambda s: shows(q, "More Info"), what="the information, the server gone")
        q.send(b"\r\x1b")
        check(q.wait_exit(3.0) == 0, "exit code, the server gone")
        check(b"XIO" not in q.raw and b"Xlib" not in q.raw, "Xlib's words on the screen")
    finally:
        q.close()

    x.close()
    x = Xvfb(auth=True)
    # A server that stops answering holds no key back: the viewer moves,
    # opens its popups and quits, with nothing held.
    for when in ("before the start", "while Alt is held"):
        what = "a server that stops answering " + when
        if when == "before the start":
            x.pause()
        q = Quorel([binary, lib], env={"DISPLAY": x.display, "XAUTHORITY": x.authority})
        try:
            q.wait_text(24, bars.MAIN)
            q.wait_text(0, "Record 1 /")
            if when == "while Alt is held":
                x.keydown("Alt_L")
                q.wait_text(24, bars.ALT)
                x.pause()
                q.wait_text(24, bars.MAIN)
            q.send(b"\x1b[B")
            q.wait_for(lambda s: "Record 2 /" in s.text(0), what=what + ": the cursor moved")
            q.send(b"\x1bOQ")
            q.wait_for(lambda s: shows(q, "More Info"), what=what + ": the information")
            check(bars.MAIN in q.screen.text(24), what + ": the main bar went")
            q.send(b"\r\x1b[21~")  # the popup closed, F10
            check(q.wait_exit(3.0) == 0, what + ": exit code")
        finally:
            q.close()
            x.resume()
            if when == "while Alt is held":
                x.keyup("Alt_L")
finally:
    x.close()
print("ok")
