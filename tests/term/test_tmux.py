"""The viewer inside tmux on the bundled sample and on each shared library,
driven with send-keys and read with capture-pane: the first frame, the help
popup, a cursor move, the last line, and F10 giving the main screen back."""
import bars
from harness import Tmux, args, shared_libraries

binary, lib = args()
libraries = [lib] + shared_libraries()
for path in libraries:
    t = Tmux([binary, path])
    try:
        t.wait_for(lambda l: len(l) > 24 and l[24].startswith(bars.MAIN), "the key bar")
        lines = t.wait_for(lambda l: "Record 1 /" in l[0], "the position")
        total = lines[0].split("Record 1 /")[1].split()[0]
        t.send_keys("F1")
        t.wait_for(lambda l: any("About Quorel" in x for x in l), "the help popup")
        t.send_keys("Enter")
        t.wait_for(lambda l: not any("About Quorel" in x for x in l), "the help gone")
        if total != "1":
            t.send_keys("Down")
            t.wait_for(lambda l: "Record 2 /" in l[0], "the cursor moved")
        t.send_keys("End")
        t.wait_for(lambda l: "Record %s / %s " % (total, total) in l[0], "the last line")
        t.send_keys("F10")
        t.wait_for(lambda l: any("EXIT=0" in x for x in l), "the main screen and exit code 0")
    finally:
        t.close()
print("ok")
