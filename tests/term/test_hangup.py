"""End of input: the terminal goes away (its master side is closed) while the
viewer waits. The program must end within a short time without spinning,
both when the terminal is its controlling terminal (the hang-up signal comes
too) and when it only holds the terminal as its standard streams (end of
file and I/O errors are all it sees)."""
import signal

from harness import Quorel, args, check

binary, lib = args()

HELP = lambda s: any("About Quorel" in s.text(r) for r in range(25))

# (controlling terminal, keys before the hang-up, screen they lead to, codes)
CASES = (
    (True, b"", None, (1, -signal.SIGHUP)),
    (False, b"", None, (1,)),
    (False, b"\x1bOP", HELP, (1,)),  # inside the help popup's wait for a key
    (False, b"\x1b[18~", lambda s: "String" in s.text(7), (1,)),  # in the search field
)

for controlling, keys, shown, codes in CASES:
    what = ("controlling terminal" if controlling else "standard streams only") + \
        (", after %r" % keys if keys else "")
    q = Quorel([binary, lib], controlling=controlling)
    try:
        q.wait_text(24, " 1Help")
        q.wait_text(0, "Record 1 /")
        if keys:
            q.send(keys)
            q.wait_for(shown, what=what)
        q.hang_up()
        code, cpu = q.reap(3.0)
        check(code is not None, what + ": the program still runs after the hang-up")
        check(code in codes, "%s: exit code %r" % (what, code))
        # Start-up and the first frame take a few milliseconds; a program that
        # spun on the closed terminal until its end would show far more.
        print(what, "ended with", code)
        check(cpu < 1.0, "%s: %.2f s of CPU" % (what, cpu))
    finally:
        q.close()
print("ok")
