"""Held modifiers: with the kitty keyboard protocol an Alt press shows the Alt
bar and the Alt help and its release takes them away, and so does
win32-input-mode; with or without them, the
modifiers of a mouse report act on that click (Alt+click on slot 2 is
Alt+F2, the detail view)."""
import bars
from harness import Quorel, args, check


binary, lib = args()

q = Quorel([binary, lib], kitty=True)
try:
    q.wait_text(24, bars.MAIN)
    q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="kitty flags pushed")
    q.send(b"\x1b[57443;3u")  # left Alt pressed
    q.wait_text(24, bars.ALT)
    q.wait_for(lambda s: any("Alt+X" in s.text(r) for r in range(25)), what="Alt help")
    q.send(b"\x1b[57443;1:3u")  # released
    q.wait_text(24, bars.MAIN)
    q.wait_for(lambda s: not any("Alt+X" in s.text(r) for r in range(25)), what="no Alt help")
    q.send(b"\x1b[27u")  # Esc as kitty reports it
    check(q.wait_exit(2.0) == 0, "exit code")
    problems = q.modes_restored()
    check(not problems, "; ".join(problems))
finally:
    q.close()

# Windows Terminal's win32-input-mode: key down and up records with their
# control-key state.
q = Quorel([binary, lib], env={"WT_SESSION": "test"})
try:
    q.wait_text(24, bars.MAIN)
    check(q.screen.modes.get(9001), "win32-input-mode on")
    q.send(b"\x1b[18;56;0;1;2;1_")  # Alt down, LEFT_ALT_PRESSED
    q.wait_text(24, bars.ALT)
    q.send(b"\x1b[18;56;0;0;0;1_")  # Alt up
    q.wait_text(24, bars.MAIN)
    q.send(b"\x1b[27;1;27;1;0;1_\x1b[27;1;27;0;0;1_")  # Esc down and up
    check(q.wait_exit(2.0) == 0, "exit code")
    problems = q.modes_restored()
    check(not problems, "; ".join(problems))
finally:
    q.close()

# With the kitty protocol too a click report's own modifiers count: Alt went
# down before the window had the focus, so no Alt press was reported.
q = Quorel([binary, lib], kitty=True)
try:
    q.wait_text(24, bars.MAIN)
    q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="kitty flags pushed")
    before = q.screen.text(2)
    q.click(12, 24, modifiers=8)
    q.wait_for(lambda s: s.text(2) != before, what="the detail view (kitty)")
    check(not any("More Info" in q.screen.text(r) for r in range(25)), "Alt+click gave F2")
    q.send(b"\x1b[27u")
    check(q.wait_exit(2.0) == 0, "exit code")
finally:
    q.close()

q = Quorel([binary, lib])
try:
    q.wait_text(24, bars.MAIN)
    q.wait_text(0, "Record 1 /")
    before = q.screen.text(2)
    q.click(12, 24, modifiers=8)  # Meta (Alt) held: Alt+F2
    q.wait_for(lambda s: s.text(2) != before, what="the detail view")
    # The modifiers held for that click only: the main bar is back at once.
    q.wait_text(24, bars.MAIN, timeout=1.0)
    q.send(b"\x1b")
    check(q.wait_exit(2.0) == 0, "exit code")
finally:
    q.close()
print("ok")
