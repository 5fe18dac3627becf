"""Every key of the viewer on a bare pseudo-terminal (see keys.py)."""
from harness import Quorel, args, check
import keys


class Pty:
    def __init__(self, cwd, argv):
        self.q = Quorel(argv, cwd=cwd)

    def press(self, key):
        self.q.send(keys.KEYS[key][0])

    def type(self, text):
        self.q.send(text.encode())

    def wait(self, test, what):
        self.q.wait_for(lambda s: test([s.text(r) for r in range(25)]), what=what)

    def quit_check(self, what):
        code = self.q.wait_exit(2.0)
        check(code == 0, "%s: exit code %r" % (what, code))
        problems = self.q.modes_restored()
        check(not problems, what + ": " + "; ".join(problems))

    def close(self):
        self.q.close()


binary, _ = args()
keys.run(Pty, binary)
