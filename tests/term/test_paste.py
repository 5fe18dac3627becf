"""Bracketed paste on a pseudo-terminal: pasted text is typed into the search
field as text, and a paste whose end marker never comes gives the keyboard
back after a second without text, even while the terminal's answers to the
program's requests keep coming (they are answers, no pasted text)."""
import time

from harness import Quorel, args, check

PROMPT = "String "  # the search field, row 7
ANSWER = b"\x1b[0n"  # a status answer, as the terminal sends one after each frame
ANSWER_EVERY = 0.2  # seconds, well within the paste's second

binary, lib = args()
q = Quorel([binary, lib])
try:
    q.wait_text(24, " 1Help   2Info")
    q.send(b"\x1b[18~")  # F7: the search field
    q.wait_text(7, PROMPT)
    q.send(b"\x1b[200~ab\x1b[201~")
    q.wait_text(7, PROMPT[:-1] + "ab")
    # A paste that starts and never ends, then answers for two seconds: an
    # Esc after them closes the field.
    q.send(b"\x1b[200~c")
    q.wait_text(7, PROMPT[:-1] + "abc")
    end = time.monotonic() + 2.0
    while time.monotonic() < end:
        q.send(ANSWER)
        q.pump(ANSWER_EVERY)
    q.send(b"\x1b")
    q.wait_for(lambda s: PROMPT[:-1] + "abc" not in s.text(7),
               what="Esc closing the field after a paste without its end")
    check("[0n" not in q.screen.text(7), "an answer typed as text")
    q.send(b"\x1b")
    check(q.wait_exit(5.0) == 0, "Esc did not quit")
finally:
    q.close()
print("ok")
