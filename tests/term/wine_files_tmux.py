"""quorel.exe under Wine in tmux, on the paths and messages of a Windows
user: a library in a folder whose name has letters outside code page 866
(Cyrillic, which it has, and a CJK one, which it lacks), 300 characters deep,
is opened, shown on the frame as its code page 866 bytes ('?' for the letter
the code page lacks) and reported beside itself by F9; the messages before
the viewer show their Cyrillic letters on the console; and since Wine's
console on a terminal is the program's alone, as a console window started
from Explorer is, a message that ends the program waits for a key. The
script forms write through the console too: their tree marks, and a path
with letters inside and outside code page 866 as typed, whatever the
console's code page, and they wait for no key.

Arguments: quorel.exe, the source folder, the Wine runner (cmake/wine-run,
with WINEPREFIX in the environment) and mklib.exe."""
import os
import shutil
import time

import keys
import wine
from harness import Tmux

exe, wine_run, mklib_exe = wine.arguments("wine_files_tmux.py")

FOLDER = "Жук\u4e2d"  # Ж, у, к are in code page 866; 中 is not
SHOWN = "Жук?"
WAIT = "Press any key to close this window."


def exited(code):
    return lambda lines: any("EXIT=%d" % code in x for x in lines)


def message_waits(args, text, code):
    """A message that ends the program stays until a key is pressed."""
    t = Tmux([wine_run, exe] + args, cwd=where)
    try:
        t.wait_for(lambda lines: any(text in x for x in lines) and
                   any(WAIT in x for x in lines), "%r and the wait" % text, timeout=15)
        time.sleep(0.5)
        if exited(code)(t.lines()):
            raise AssertionError("ended without waiting for a key:\n" + "\n".join(t.lines()))
        t.send_keys("x")
        t.wait_for(exited(code), "exit code %d after the key" % code, timeout=15)
    finally:
        t.close()


def script_shows(args, texts, code):
    """A script form on the console: its lines as typed, and no wait. The
    pane is tall enough for the whole list."""
    t = Tmux([wine_run, exe] + args, rows=200, cwd=where)
    try:
        lines = t.wait_for(exited(code), "exit code %d" % code, timeout=15)
        for text in texts:
            if not any(text in x for x in lines):
                raise AssertionError("%r is not on the console:\n%s" % (text, "\n".join(lines)))
        if any(WAIT in x for x in lines):
            raise AssertionError("a script form waited for a key:\n" + "\n".join(lines))
    finally:
        t.close()


def report_beside(folder):
    """The library typed as a relative Windows path in `folder`: its path on
    the frame, its report beside it, and no wait after the viewer."""
    typed = folder.replace("/", "\\") + "\\keys.lib"
    shown = typed.replace(FOLDER, SHOWN)
    frame_path = shown if len(shown) <= 76 else shown[-76:]
    t = Tmux([wine_run, exe, typed, "/e"], cwd=where)
    try:
        t.wait_for(lambda lines: len(lines) >= 25 and frame_path in lines[1] and
                   "Record 1 / %d " % keys.TOTAL in lines[0],
                   "the first frame with %r on its edge" % frame_path, timeout=15)
        t.run("send-keys", "-t", "q", "-H", *("%02x" % b for b in keys.KEYS["F9"][0]))
        where_rep = os.path.join(where, folder)
        end = time.monotonic() + 15
        while not keys.report_file(None, where_rep):
            if time.monotonic() > end:
                raise AssertionError("F9 wrote no report in %s: %s" %
                                     (folder, os.listdir(where_rep)))
            time.sleep(0.05)
        left = sorted(os.listdir(where_rep))
        if left != ["keys.lib", "keys.rep"]:
            raise AssertionError("the folder holds %s" % left)
        t.run("send-keys", "-t", "q", "-H", *("%02x" % b for b in keys.KEYS["F10"][0]))
        lines = t.wait_for(exited(0), "F10: exit code 0", timeout=15)
        if any(WAIT in x for x in lines):
            raise AssertionError("the viewer's quit waited for a key:\n" + "\n".join(lines))
    finally:
        t.close()


where, name = keys.make_library(exe, [wine_run, mklib_exe])
try:
    # The messages: the path not opened, the usage, the version.
    message_waits([FOLDER + "\\нет.lib"],
                  "Не откpыт входной файл %s\\нет.lib" % SHOWN, 1)
    message_waits([], "usage: quorel Infile.lib [/ed]", 1)
    message_waits(["--version"], "quorel ", 0)

    # The script forms: standard output and standard error on the console.
    script_shows(["--list", name], ["C:\\SRC\\PRINTF.C", " ├─ _printf", " └─ _vprintf"], 0)
    script_shows(["--list", FOLDER + "\\нет.lib"],
                 ["quorel: %s\\нет.lib: cannot be opened as a file" % FOLDER], 2)

    short = FOLDER
    deep = FOLDER
    while len(deep) < 300:
        deep += "/" + "d" * 40
    for folder in (short, deep):
        os.makedirs(os.path.join(where, folder), exist_ok=True)
        shutil.copy(os.path.join(where, name), os.path.join(where, folder, name))
        report_beside(folder)
finally:
    shutil.rmtree(where, ignore_errors=True)
print("ok")
