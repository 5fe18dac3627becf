"""What the Wine end-to-end scripts share: their arguments (quorel.exe, the
source folder, the Wine runner, mklib.exe) read and checked, each script
skipping with the reason when tmux, Wine or a built program is missing."""
import os
import shutil
import subprocess
import sys

from harness import skip


def arguments(script):
    """quorel.exe, the Wine runner and mklib.exe, once Wine is known to start."""
    if len(sys.argv) < 5:
        skip("usage: %s QUOREL_EXE SOURCE_DIR WINE_RUN MKLIB_EXE" % script)
    exe, _, wine_run, mklib_exe = sys.argv[1:5]
    if shutil.which("tmux") is None:
        skip("tmux is not installed")
    if shutil.which("wine64") is None and not os.path.exists("/usr/lib/wine/wine64"):
        skip("wine64 is not installed")
    for path in (exe, mklib_exe):
        if not os.path.exists(path):
            skip("not built: " + path)
    if subprocess.run([wine_run, mklib_exe], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL, timeout=120).returncode == 127:
        skip("Wine does not start")
    return exe, wine_run, mklib_exe
