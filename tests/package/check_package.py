"""The package of a build, made by CPack into a fresh folder and looked into:
the .deb holds bin/quorel, the manual page gzipped, and under
share/doc/quorel the README, the copyright file in Debian's machine-readable
form and the changelog gzipped; its maintainer has a mail address; it
depends on the C runtime, and its program runs; the .zip holds quorel.exe,
the README, the licence, the text for Windows users and the manual page as
text (both CR LF, without terminal escapes), and nothing else.

Usage: check_package.py deb|zip BUILD_DIR. Exits 77 (skipped) when a tool
it needs is missing."""
import gzip
import os
import re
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
            "./usr/share/doc/quorel/changelog.gz", "./usr/share/doc/quorel/copyright",
            "./usr/share/man/man1/quorel.1.gz"]
    if files != want:
        fail("the .deb holds %s, not %s" % (files, want))
    for line in listing.splitlines():
        mode, owner, name = line.split()[0], line.split()[1], line.split()[-1]
        executable = name == "./usr/bin/quorel" or line[0] == "d"
        if mode[1:] != ("rwxr-xr-x" if executable else "rw-r--r--") or owner != "root/root":
            fail("the .deb holds %s as %s %s" % (name, mode, owner))
    maintainer = field(package, "Maintainer")
    if not re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[a-z]+>", maintainer):
        fail("the .deb's maintainer is %r, no name with a mail address" % maintainer)
    depends = field(package, "Depends")
    # The C++ runtime is linked into the program (but for the sanitizer
    # builds); the C library never is.
    if "libc6" not in depends:
        fail("the .deb does not depend on libc6: %s" % depends)
    root = os.path.join(where, "root")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    check_debian_docs(root, field(package, "Version"))
    run = subprocess.run([os.path.join(root, "usr/bin/quorel"), "--version"],
                         stdout=subprocess.PIPE)
    if run.returncode != 0 or not run.stdout.startswith(b"quorel "):
        fail("the packaged program answers --version with %r, code %d" %
             (run.stdout, run.returncode))


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True,
                          stdout=subprocess.PIPE).stdout.decode().strip()


def gzipped(path):
    """The bytes of a gzip file made without a name or a time stamp (gzip -n)."""
    with open(path, "rb") as f:
        head = f.read(10)
    if head[:2] != b"\x1f\x8b" or head[3] & 0x08 or head[4:8] != b"\0\0\0\0":
        fail("%s is not gzipped with -n (header %s)" % (path, head.hex()))
    return gzip.open(path).read()


def check_debian_docs(root, version):
    doc = os.path.join(root, "usr/share/doc/quorel")
    with open(os.path.join(doc, "copyright")) as f:
        copyright_text = f.read()
    for line in ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                 "Files: *", "Copyright: 2026 the quorel developers", "License: Expat"):
        if line not in copyright_text.splitlines():
            fail("the copyright file lacks the line %r" % line)
    changelog = gzipped(os.path.join(doc, "changelog.gz")).decode()
    if not changelog.startswith("quorel (%s) " % version):
        fail("the changelog does not start with version %s: %r" % (version, changelog[:40]))
    page = gzipped(os.path.join(root, "usr/share/man/man1/quorel.1.gz"))
    if b".SH NAME" not in page:
        fail("quorel.1.gz holds no manual page")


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
    want = ["LICENSE", "README-Windows.txt", "README.md", "quorel.exe", "quorel.txt"]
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
