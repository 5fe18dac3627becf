"""The viewer inside tmux, driven with send-keys and read with capture-pane."""
import os
import shutil
import subprocess
import sys
import time

from harness import args, check, skip

binary, lib = args()
if shutil.which("tmux") is None:
    skip("tmux is not installed")
sock = "quorel-test-%d" % os.getpid()


def tmux(*a, check_rc=True):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null"] + list(a),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=check_rc,
                          timeout=10).stdout.decode("utf-8", "replace")


def wait_pane(test, what, timeout=5.0):
    end = time.monotonic() + timeout
    while True:
        pane = tmux("capture-pane", "-p", "-t", "q", check_rc=False)
        if test(pane.splitlines()):
            return pane
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s:\n%s" % (what, pane))
        time.sleep(0.05)


try:
    tmux("new-session", "-d", "-s", "q", "-x", "80", "-y", "25",
         "env TERM=screen-256color LC_ALL=C.UTF-8 %s %s; echo EXIT=$?; sleep 5" % (binary, lib))
    wait_pane(lambda l: len(l) > 24 and l[24].startswith(" 1Help   2Info"), "the key bar")
    wait_pane(lambda l: "Record 1 /" in l[0], "the position")
    tmux("send-keys", "-t", "q", "F1")
    wait_pane(lambda l: any("About Quorel" in x for x in l), "the help popup")
    tmux("send-keys", "-t", "q", "Enter")
    wait_pane(lambda l: not any("About Quorel" in x for x in l), "the help gone")
    tmux("send-keys", "-t", "q", "Down")
    wait_pane(lambda l: "Record 2 /" in l[0], "the cursor moved")
    tmux("send-keys", "-t", "q", "F10")
    wait_pane(lambda l: any("EXIT=0" in x for x in l), "the main screen back and exit code 0")
finally:
    tmux("kill-server", check_rc=False)
print("ok")
