"""The package of a build, made by CPack into a fresh folder and looked into:
the .deb holds bin/quorel, the manual page and the README under
share/doc/quorel, depends on the C and C++ runtimes, and its program runs;
the .zip holds quorel.exe, the README, the text for Windows users and the
manual page as text (both CR LF, without terminal escapes), and nothing else.

Usage: check_package.py deb|zip BUILD_DIR. Exits 77 (skipped) when a tool
it needs is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77


def skip(why):
    print("SKIP:", why)
    sys.exit(SKIP)


def fail(why):
    print("FAIL:", why)
    sys.exit(1)


def make(kind, build, where):
    if shutil.which("cpack") is None:
        skip("cpack is not installed")
    subprocess.run(["cpack", "-G", kind.upper(), "--config",
                    os.path.join(build, "CPackConfig.cmake"), "-B", where],
                   check=True, stdout=subprocess.DEVNULL)
    made = [f for f in os.listdir(where) if f.endswith("." + kind)]
    if len(made) != 1:
        fail("cpack made %s" % made)
    return os.path.join(where, made[0])


def check_deb(package, where):
    if shutil.which("dpkg-deb") is None:
        skip("dpkg-deb is not installed")
    listing = subprocess.run(["dpkg-deb", "-c", package], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
    files = sorted(line.split()[-1] for line in listing.splitlines() if line[0] == "-")
    want = ["./usr/bin/quorel", "./usr/share/doc/quorel/README.md",
            "./usr/share/man/man1/quorel.1"]
    if files != want:
        fail("the .deb holds %s, not %s" % (files, want))
    depends = subprocess.run(["dpkg-deb", "-f", package, "Depends"], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
    for runtime in ("libc6", "libstdc++6"):
        if runtime not in depends:
            fail("the .deb does not depend on %s: %s" % (runtime, depends))
    root = os.path.join(where, "root")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    run = subprocess.run([os.path.join(root, "usr/bin/quorel"), "--version"],
                         stdout=subprocess.PIPE)
    if run.returncode != 0 or not run.stdout.startswith(b"quorel "):
        fail("the packaged program answers --version with %r, code %d" %
             (run.stdout, run.returncode))


def check_text(name, data, lines_at_least):
    """A text for Notepad: CR LF line ends only, no terminal escapes."""
    if len(data.split(b"\r\n")) < lines_at_least:
        fail("%s in the .zip has fewer than %d lines" % (name, lines_at_least))
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        fail("%s in the .zip has a line end other than CR LF" % name)
    for byte in (b"\x1b", b"\x08"):
        if byte in data:
            fail("%s in the .zip holds the control byte %r" % (name, byte))
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError:
        fail("%s in the .zip is not UTF-8" % name)


def check_zip(package, where):
    names = sorted(zipfile.ZipFile(package).namelist())
    want = ["README-Windows.txt", "README.md", "quorel.exe", "quorel.txt"]
    if names != want:
        if names == [n for n in want if n != "quorel.txt"] and shutil.which("groff") is None:
            skip("groff is not installed: the .zip has no manual page as text")
        fail("the .zip holds %s, not %s" % (names, want))
    with zipfile.ZipFile(package) as z:
        if z.read("quorel.exe")[:2] != b"MZ":
            fail("quorel.exe in the .zip is no Windows program")
        readme = check_text("README-Windows.txt", z.read("README-Windows.txt"), 40)
        for part in ("Starting it", "Keys", "Where files go", "What was not checked"):
            if part not in readme:
                fail("README-Windows.txt has no part %r" % part)
        manual = check_text("quorel.txt", z.read("quorel.txt"), 200)
        for part in ("SYNOPSIS", "KEYS", "FILES", "EXIT STATUS"):
            if part not in manual:
                fail("quorel.txt has no section %s: not the manual page" % part)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("deb", "zip"):
        skip("usage: check_package.py deb|zip BUILD_DIR")
    kind, build = sys.argv[1], sys.argv[2]
    where = tempfile.mkdtemp(prefix="quorel-package-")
    try:
        package = make(kind, build, where)
        (check_deb if kind == "deb" else check_zip)(package, where)
    finally:
        shutil.rmtree(where, ignore_errors=True)
    print("ok")


main()
