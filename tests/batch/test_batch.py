"""The batch forms as a script uses them: the built quorel run as a child
process, with no terminal, on the bundled sample, on libraries made with
mklib and on the real libraries of QUOREL_SHARED_LIBS (skipped, and said so,
when there are none).

    test_batch.py QUOREL MKLIB SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

from scripts import fail, finish, real_libraries, run


def expect(r, code, what):
    if r.returncode != code:
        fail("%s: exit %d, not %d (stderr %r)" % (what, r.returncode, code, r.stderr))
        return False
    return True


def check_document(quorel, library, lines_listed):
    """--json parses, its extents tile the modules, and each --extract holds
    exactly the bytes the document names."""
    r = run(quorel, ["--json", library])
    if not expect(r, 0, "--json " + library):
        return
    try:
        doc = json.loads(r.stdout.decode("utf-8"))
    except ValueError as error:
        fail("--json %s: not JSON: %s" % (library, error))
        return
    data = open(library, "rb").read()
    if doc["path"] != library or doc["length"] != len(data):
        fail("--json %s: path %r, length %r" % (library, doc["path"], doc["length"]))
    modules = doc["modules"]
    for this, following in zip(modules, modules[1:]):
        if this["offset"] + this["size"] != following["offset"]:
            fail("--json %s: %s ends at %d, the next begins at %d" % (
                library, this["name"], this["offset"] + this["size"], following["offset"]))
    if lines_listed is not None and lines_listed < len(modules):
        fail("--json %s: %d modules, --list shows %d lines" % (library, len(modules),
                                                              lines_listed))
    with tempfile.TemporaryDirectory() as out:
        for i, module in enumerate(modules[:40]):
            target = os.path.join(out, "m%d.obj" % i)
            # The name as the list shows it; twins give the first.
            first = next(m for m in modules if m["name"] == module["name"])
            r = run(quorel, ["--extract", module["name"], "--output", target, library])
            if not expect(r, 0, "--extract %r from %s" % (module["name"], library)):
                continue
            got = open(target, "rb").read()
            want = data[first["offset"]:first["offset"] + first["size"]]
            if got != want or got[:1] != b"\x80":
                fail("--extract %r from %s: %d bytes, not the module's %d" % (
                    module["name"], library, len(got), len(want)))
            # Every module by its offset, twins too, to standard output.
            r = run(quorel, ["--extract", "@%d" % module["offset"], "--output", "-", library])
            want = data[module["offset"]:module["offset"] + module["size"]]
            if expect(r, 0, "--extract @%d from %s" % (module["offset"], library)) and \
                    r.stdout != want:
                fail("--extract @%d from %s: %d bytes, not the module's %d" % (
                    module["offset"], library, len(r.stdout), len(want)))
        # Each public the document names is found in its module.
        for module in modules[:40]:
            for public in module["publics"][:3]:
                r = run(quorel, ["--find", public["name"], library])
                line = "%s\t%s\t%s\t%d" % (module["name"], public["name"], public["kind"],
                                         module["offset"])
                if not expect(r, 0, "--find %r in %s" % (public["name"], library)):
                    continue
                if line not in r.stdout.decode("utf-8").splitlines():
                    fail("--find %r in %s: no line %r" % (public["name"], library, line))


def check_sample(quorel, source):
    sample = os.path.join(source, "examples", "sample.lib")
    r = run(quorel, ["--list", sample])
    if expect(r, 0, "--list sample.lib"):
        out = r.stdout
        if b"\r" in out or not out.endswith(b"\n"):
            fail("--list: lines end in LF alone")
        if r.stderr:
            fail("--list: standard error %r" % r.stderr)
        text = out.decode("utf-8")
        if " ├─ _strlen\n" not in text or not text.startswith("C:\\SRC\\PRINTF.C\n"):
            fail("--list: not the report's lines in UTF-8: %r" % text[:120])
    r = run(quorel, ["--list", sample], locale="C")
    if expect(r, 0, "--list sample.lib in the C locale") and b" \xc3\xc4 _strlen\n" not in r.stdout:
        fail("--list in the C locale: not the CP866 bytes: %r" % r.stdout[:80])
    check_document(quorel, sample, len(run(quorel, ["--list", sample]).stdout.splitlines()))

    # Which module defines a symbol, and that module copied out, as a script does it.
    with tempfile.TemporaryDirectory() as out:
        script = ('module=$("$Q" --find _strlen "$L" | cut -f1) && '
                  '"$Q" --extract "$module" "$L" && ls')
        r = subprocess.run(["sh", "-c", script], cwd=out, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60,
                           env=dict(os.environ, Q=quorel, L=sample, LC_ALL="C"))
        if r.returncode != 0 or r.stdout != b"STRING.obj\n":
            fail("find, then extract: exit %d, files %r, %r" % (r.returncode, r.stdout, r.stderr))
        r = run(quorel, ["--extract", "STRING", sample], cwd=out)
        if not expect(r, 2, "--extract over an existing file") or \
                r.stderr != b"quorel: STRING.obj: exists (--force replaces it)\n":
            fail("--extract over an existing file: %r" % r.stderr)
        expect(run(quorel, ["--extract", "STRING", "--force", sample], cwd=out), 0,
               "--extract --force")

    for args, code in ((["--find", "_strlen", sample], 0), (["--find", "_STRLEN", sample], 1),
                       (["--find", "_strlen", sample + ".absent"], 2),
                       (["--find", "_strlen"], 2), (["--extract", "NONE", sample], 1),
                       (["--list", "--bogus", sample], 2)):
        r = run(quorel, args)
        if expect(r, code, " ".join(args)) and code != 0:
            err = r.stderr.decode("utf-8", "replace")
            if code == 2 and (not err.startswith("quorel: ") or err.count("\n") != 1):
                fail("%s: standard error is not one line 'quorel: ...': %r" % (args, err))


def check_not_omf(quorel):
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in (("notes.lib", b"a text file, not a library\n" * 3),
                           ("coff.lib", b"!<arch>\n" + b"\0" * 60)):
            path = os.path.join(tmp, name)
            open(path, "wb").write(data)
            for form in ("--list", "--json"):
                r = run(quorel, [form, path])
                want = ("quorel: %s: not an OMF library or object file\n" % path).encode()
                if expect(r, 2, "%s %s" % (form, name)) and (r.stderr != want or r.stdout):
                    fail("%s %s: %r %r" % (form, name, r.stdout, r.stderr))


def check_generated(quorel, mklib):
    with tempfile.TemporaryDirectory() as tmp:
        recipe = os.path.join(tmp, "r.txt")
        with open(recipe, "wb") as f:
            f.write(b"page 32\nmodule \x8c\xa0\xe2\x01\npublic _sin\nextern _cos\n"
                    b"module --list\npublic _x\n")
        library = os.path.join(tmp, "--list")
        subprocess.run([mklib, recipe, library], check=True)
        r = run(quorel, ["--list", "./--list"], cwd=tmp)
        if expect(r, 0, "a library named --list") and \
                r.stdout.decode("utf-8") != "Мат☺\n └─ _sin\n--list\n └─ _x\n":
            fail("--list of ./--list: %r" % r.stdout)
        r = run(quorel, ["--json", "./--list"], cwd=tmp)
        if expect(r, 0, "--json ./--list"):
            doc = json.loads(r.stdout)
            if doc["modules"][0]["name"] != "Мат\u0001" or doc["page_size"] != 32:
                fail("--json: names decoded from CP866, control bytes escaped: %r" %
                     doc["modules"][0])
        big = os.path.join(tmp, "big.lib")
        subprocess.run([mklib, "--generate", "3000", "5", "2", big], check=True)
        r = run(quorel, ["--list", big])
        if expect(r, 0, "--list of 18000 lines") and len(r.stdout.splitlines()) != 18000:
            fail("--list of a library past the viewer's 12288 lines: %d lines" %
                 len(r.stdout.splitlines()))
        check_document(quorel, big, None)


def check_past_four_gigabytes(quorel, mklib):
    """A library whose file runs on past 4 GiB (after its end record, where
    the dictionary lies): --json gives the true length, not its low 32 bits.
    The file is sparse; a filesystem that cannot hold one skips this."""
    with tempfile.TemporaryDirectory() as tmp:
        recipe = os.path.join(tmp, "r.txt")
        with open(recipe, "wb") as f:
            f.write(b"module A\npublic _a\n")
        library = os.path.join(tmp, "huge.lib")
        subprocess.run([mklib, recipe, library], check=True)
        size = 5 * 2 ** 30 + 17
        try:
            os.truncate(library, size)
        except OSError as error:
            print("note: no sparse file of 5 GiB here (%s): the length check skipped" % error)
            return
        if os.stat(library).st_blocks * 512 > 2 ** 20:
            print("note: the filesystem filled the 5 GiB file: the length check skipped")
            return
        r = run(quorel, ["--json", library])
        if expect(r, 0, "--json of a file of 5 GiB"):
            length = json.loads(r.stdout)["length"]
            if length != size:
                fail("--json of a file of 5 GiB: length %d, not %d" % (length, size))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    quorel, mklib, source = (os.path.abspath(a) for a in sys.argv[1:])
    check_sample(quorel, source)
    check_not_omf(quorel)
    check_generated(quorel, mklib)
    check_past_four_gigabytes(quorel, mklib)
    shared, real = real_libraries()
    if not real:
        print("note: no real libraries in QUOREL_SHARED_LIBS (%r): those checks skipped" % shared)
    for library in real:
        listed = run(quorel, ["--list", library])
        expect(listed, 0, "--list " + library)
        check_document(quorel, library, len(listed.stdout.splitlines()))
    return finish()


if __name__ == "__main__":
    sys.exit(main())
