"""Ending signals with tmux as the terminal: tmux's own report of the pane's
modes (alternate screen, cursor, keypad, every mouse mode, autowrap) and
`stty -g` of the pane's terminal, read before the program starts and after
the signal ended it, must be the same. Then SIGTSTP, SIGTTIN and SIGTTOU under
an interactive bash in the pane, as a user meets them: the pane's modes are
given back while the job is stopped, and `fg` has the viewer take the
terminal again, draw the screen and answer keys (in raw mode: a cursor key
moves at once)."""
import os
import shutil
import signal
import sys
import time

from harness import Tmux, args, check, skip, stty_settings

binary, lib = args()

FLAGS = ["alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag", "keypad_flag",
         "mouse_any_flag", "mouse_button_flag", "mouse_standard_flag", "mouse_all_flag",
         "mouse_sgr_flag", "mouse_utf8_flag", "origin_flag", "wrap_flag"]


def report(t):
    text = t.run("display-message", "-p", "-t", "q", " ".join("#{%s}" % f for f in FLAGS))
    return dict(zip(FLAGS, text.split()))


def stty_of(t):
    tty = t.run("display-message", "-p", "-t", "q", "#{pane_tty}").strip()
    fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
    try:
        return stty_settings(fd)
    finally:
        os.close(fd)


def program_pid(t):
    """The pane's shell runs the program as its one child."""
    shell = t.run("display-message", "-p", "-t", "q", "#{pane_pid}").strip()
    end = time.monotonic() + 5
    while time.monotonic() < end:
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.02)
    raise AssertionError("no program under the pane's shell")


if not os.path.isdir("/proc/self/task"):
    skip("no /proc to find the program's process in")
for name in ("SIGTERM", "SIGUSR1", "SIGPIPE", "SIGXCPU", "SIGALRM", "SIGRTMIN"):
    sig = getattr(signal, name)
    # The program waits for a line on its terminal before it starts.
    t = Tmux(["sh", "-c", 'read go; exec "$0" "$@"', binary, lib])
    try:
        pid = program_pid(t)
        time.sleep(0.1)  # the shell in its read
        before, stty_before = report(t), stty_of(t)
        check(stty_before is not None, "stty is missing")
        t.send_keys("Enter")
        t.wait_for(lambda l: len(l) > 24 and l[24].startswith(" 1Help"), name + ": the key bar")
        t.wait_for(lambda l: "Record 1 /" in l[0], name + ": the position")
        check(report(t)["alternate_on"] == "1", name + ": the alternate screen taken")
        os.kill(pid, sig)
        t.wait_for(lambda l: any("EXIT=%d" % (128 + sig) in x for x in l),
                   name + ": ended by the signal")
        after, stty_after = report(t), stty_of(t)
        changed = ["%s %s -> %s" % (f, before[f], after[f]) for f in FLAGS if before[f] != after[f]]
        check(not changed, "after %s: %s" % (name, "; ".join(changed)))
        check(stty_after == stty_before, "after %s: stty -g %s -> %s" % (name, stty_before,
                                                                         stty_after))
    finally:
        t.close()


def child_of(pid):
    end = time.monotonic() + 5
    while time.monotonic() < end:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.02)
    raise AssertionError("no child of %d" % pid)


if shutil.which("bash") is None:
    print("not run: the stop signals under an interactive shell (bash is missing)")
    print("ok")
    sys.exit(0)
TAKEN = {"alternate_on": "1", "cursor_flag": "0", "mouse_any_flag": "1", "mouse_sgr_flag": "1"}
for name in ("SIGTSTP", "SIGTTIN", "SIGTTOU"):
    sig = getattr(signal, name)
    t = Tmux(["bash", "--norc", "--noprofile", "-i"])
    try:
        t.send_keys("PS1='ready> '", "Enter")
        t.wait_for(lambda l: any(x.startswith("ready>") for x in l), name + ": the prompt")
        shell = child_of(int(t.run("display-message", "-p", "-t", "q", "#{pane_pid}").strip()))
        before = report(t)
        t.send_keys("clear; '%s' '%s'" % (binary, lib), "Enter")
        t.wait_for(lambda l: len(l) > 24 and l[24].startswith(" 1Help"), name + ": the key bar")
        t.wait_for(lambda l: "Record 1 /" in l[0], name + ": the position")
        taken = report(t)
        check(all(taken[f] == v for f, v in TAKEN.items()), "%s: the terminal taken: %s" % (name, taken))
        os.kill(child_of(shell), sig)
        t.wait_for(lambda l: any("Stopped" in x for x in l), name + ": the job stopped")
        stopped = report(t)
        changed = ["%s %s -> %s" % (f, before[f], stopped[f]) for f in FLAGS
                   if before[f] != stopped[f]]
        check(not changed, "while stopped by %s: %s" % (name, "; ".join(changed)))
        t.send_keys("fg", "Enter")
        t.wait_for(lambda l: len(l) > 24 and l[24].startswith(" 1Help") and "Record 1 /" in l[0],
                   name + ": the whole screen after fg")
        again = report(t)
        check(all(again[f] == v for f, v in TAKEN.items()), name + ": the terminal taken again")
        t.send_keys("Down")
        t.wait_for(lambda l: "Record 2 /" in l[0], name + ": a key answered after fg")
        t.send_keys("Escape")
        t.wait_for(lambda l: "Record" not in l[0] and any(x.startswith("ready>") for x in l),
                   name + ": the prompt after the quit")
        after = report(t)
        changed = ["%s %s -> %s" % (f, before[f], after[f]) for f in FLAGS if before[f] != after[f]]
        check(not changed, "after %s and the quit: %s" % (name, "; ".join(changed)))
    finally:
        t.close()
print("ok")
