"""The program behind a modelled link, for the tests and the bench: every
byte is delayed by the link's one-way time in each direction (half the round
trip), and the program's bytes are carried no faster than the line's rate,
as over ssh across a WAN or on a serial line. Built on harness.Quorel: the
terminal model and its answers are the same, only later."""
import os
import select
import time

from harness import Quorel


class DelayedQuorel(Quorel):
    """Quorel on a link of `round_trip` seconds carrying `rate` bytes a second
    towards the terminal (None: no limit). `split`: each answer of the
    terminal is sent as its Esc, then the rest that many seconds later, as a
    jittery link or a serial line may split a write."""

    def __init__(self, argv, round_trip, rate=None, split=None, **kw):
        super().__init__(argv, **kw)
        self.one_way, self.rate, self.split = round_trip / 2, rate, split
        self.to_terminal = []  # (due, bytes), in order
        self.to_program = []   # (due, bytes), in order
        self.line_free = 0.0   # when the line has carried what it was given

    def send(self, data, later=0.0):
        """Bytes typed at the terminal (or its answers): they reach the
        program one way later."""
        due = time.monotonic() + self.one_way + later
        # A link keeps the bytes in order: what is typed after an answer
        # comes after all of it.
        if self.to_program:
            due = max(due, self.to_program[-1][0])
        self.to_program.append((due, data))

    def reply(self, answer):
        if self.split:
            self.send(answer[:1])
            self.send(answer[1:], self.split)
        else:
            self.send(answer)

    def _carry(self, data, now):
        if self.rate:
            self.line_free = max(now, self.line_free) + len(data) / self.rate
            due = self.line_free + self.one_way
        else:
            due = now + self.one_way
        self.to_terminal.append((due, data))

    def _deliver(self, now):
        """Hands on what is due; answers whether the terminal got bytes."""
        while self.to_program and self.to_program[0][0] <= now:
            data = self.to_program.pop(0)[1]
            if self.master is not None:
                os.write(self.master, data)
        got = False
        while self.to_terminal and self.to_terminal[0][0] <= now:
            self.take(self.to_terminal.pop(0)[1])
            got = True
        return got

    def pump(self, timeout, limit=65536):
        """Runs the link for up to `timeout` seconds; answers as soon as the
        terminal got bytes, and whether it did."""
        end = time.monotonic() + timeout
        while True:
            now = time.monotonic()
            if self._deliver(now):
                return True
            if now >= end:
                return False
            dues = [q[0][0] for q in (self.to_program, self.to_terminal) if q]
            wait = max(0.0, min([end] + dues) - now)
            if self.master is None:
                time.sleep(wait)
                continue
            ready, _, _ = select.select([self.master], [], [], wait)
            if ready:
                try:
                    data = os.read(self.master, limit)
                except OSError:
                    data = b""
                if data:
                    self._carry(data, time.monotonic())

    def wait_exit(self, timeout=5.0):
        code = super().wait_exit(timeout)
        end = time.monotonic() + 2 * self.one_way + 1
        while (self.to_program or self.to_terminal) and time.monotonic() < end:
            self.pump(0.05)
        return code

    def run_link(self, seconds):
        """Carries bytes both ways for `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(end - time.monotonic())
