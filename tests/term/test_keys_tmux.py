"""Every key of the viewer in tmux, sent with send-keys (see keys.py)."""
from harness import Tmux, args
import keys


class Pane:
    def __init__(self, cwd, argv):
        self.t = Tmux(argv, cwd=cwd)

    def press(self, key):
        self.t.send_keys(keys.KEYS[key][1])

    def type(self, text):
        self.t.send_keys(text, literal=True)

    def wait(self, test, what):
        self.t.wait_for(lambda lines: len(lines) >= 25 and test(lines[:25]), what)

    def quit_check(self, what):
        # The shell's line after the program: the main screen is back.
        self.t.wait_for(lambda lines: any("EXIT=0" in x for x in lines), what + ": exit code 0")

    def close(self):
        self.t.close()


binary, _ = args()
keys.run(Pane, binary)
