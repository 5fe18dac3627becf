"""--check as a script uses it after a build: libraries laid out by the
project's OMF writer at every page size from 16 to 4096 and the real
libraries of QUOREL_SHARED_LIBS give no finding; each fault planted into a
copy of a real library gives its line "LIB:OFFSET: what" and exit 1.
Without real libraries those checks are skipped, and said so.

    test_check.py QUOREL MKLIB
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

from scripts import fail, finish, real_libraries, run


def check_clean(quorel, library, what):
    r = run(quorel, ["--check", library])
    if r.returncode != 0 or r.stdout or r.stderr:
        fail("%s: --check exit %d, findings %r %r" % (what, r.returncode, r.stdout[:600],
                                                      r.stderr))


def check_writer(quorel, mklib, tmp):
    page = 16
    while page <= 4096:
        library = os.path.join(tmp, "gen%d.lib" % page)
        subprocess.run([mklib, "--generate", "300", "8", "3", "--page", str(page), library],
                       check=True, stdout=subprocess.DEVNULL)
        check_clean(quorel, library, "the writer's library at page size %d" % page)
        page *= 2


class Library:
    """A library's layout as the dictionary and the records give it."""

    def __init__(self, quorel, path):
        self.path = path
        self.data = bytearray(open(path, "rb").read())
        self.page = 3 + struct.unpack_from("<H", self.data, 1)[0]
        self.dict_offset, self.blocks = struct.unpack_from("<IH", self.data, 3)
        doc = json.loads(run(quorel, ["--json", path]).stdout)
        self.modules = doc["modules"]
        for m in self.modules:
            m["records"] = self.records(m["offset"])
            m["end"] = m["records"][-1][0] + 3 + m["records"][-1][1]

    def records(self, at):
        """(offset, length, type) of each record up to the module's end."""
        out = []
        while True:
            rtype = self.data[at]
            length = struct.unpack_from("<H", self.data, at + 1)[0]
            out.append((at, length, rtype))
            at += 3 + length
            if rtype in (0x8A, 0x8B):
                return out

    def entries(self):
        """(name, page, entry offset, bucket offset) of every dictionary entry."""
        for b in range(self.blocks):
            base = self.dict_offset + 512 * b
            for k in range(37):
                if self.data[base + k]:
                    at = base + 2 * self.data[base + k]
                    n = self.data[at]
                    yield (bytes(self.data[at + 1:at + 1 + n]).decode("latin-1"),
                           struct.unpack_from("<H", self.data, at + 1 + n)[0], at, base + k)

    def entry(self, name):
        return next(e for e in self.entries() if e[0] == name)

    def write(self, path):
        open(path, "wb").write(self.data)


def module_with(lib, want, skip=()):
    """The first module (not in skip) for which want(module) holds."""
    return next(m for m in lib.modules if m["name"] not in skip and want(m))


def planted_faults(quorel, source):
    """Each fault: a patch to a fresh copy of the library and the line it must give."""
    faults = []

    def fault(what, patch):
        faults.append((what, patch))

    def unlisted(lib):
        m = module_with(lib, lambda m: m["publics"])
        p = m["publics"][0]["name"]
        lib.data[lib.entry(p)[3]] = 0  # its bucket emptied
        return "%d: %s (public) of module %s is not in the dictionary" % (m["offset"], p, m["name"])
    fault("a public the dictionary does not find", unlisted)

    def no_module(lib):
        m = module_with(lib, lambda m: m["publics"] and m["size"] > lib.page)
        p = m["publics"][0]["name"]
        _, page, at, _ = lib.entry(p)
        struct.pack_into("<H", lib.data, at + 1 + len(p), page + 1)
        return ("%d: dictionary entry %s points at page %d (offset %d), where no module begins"
                % (at, p, page + 1, (page + 1) * lib.page))
    fault("an entry on a page where no module begins", no_module)

    def other_module(lib):
        m = module_with(lib, lambda m: m["publics"])
        other = module_with(lib, lambda o: True, skip=(m["name"],))
        p = m["publics"][0]["name"]
        _, _, at, _ = lib.entry(p)
        struct.pack_into("<H", lib.data, at + 1 + len(p), other["offset"] // lib.page)
        return ("%d: dictionary entry %s points at page %d (offset %d), module %s, which does "
                "not define it" % (at, p, other["offset"] // lib.page, other["offset"],
                                   other["name"]))
    fault("an entry on the page of a module that does not define its name", other_module)

    def twice(lib):
        # A public of a later module renamed to an earlier module's public of
        # the same length: its record's checksum made 0 ("not computed").
        for first in lib.modules:
            for p in (x["name"] for x in first["publics"]):
                for later in lib.modules[lib.modules.index(first) + 1:]:
                    for q in (x["name"] for x in later["publics"]):
                        if len(q) == len(p) and q != p:
                            at = lib.data.find(bytes([len(q)]) + q.encode("latin-1"),
                                               later["offset"], later["end"])
                            record = max(r for r in later["records"] if r[0] < at)
                            lib.data[at + 1:at + 1 + len(p)] = p.encode("latin-1")
                            lib.data[record[0] + 2 + record[1]] = 0
                            return ("%d: %s (public) is defined by module %s at %d and again "
                                    "by %s: the linker takes the first"
                                    % (later["offset"], p, first["name"], first["offset"],
                                       later["name"]))
        raise LookupError("no two publics of one length")
    fault("a name two modules define", twice)

    def fill(lib):
        # The fill's last byte: its first three, zero, still tell fill from a record.
        m = module_with(lib, lambda m: m["offset"] + m["size"] >= m["end"] + 4)
        at = m["offset"] + m["size"] - 1
        lib.data[at] = 0x55
        return "%d: byte 0x55 in the fill after module %s, not 0" % (at, m["name"])
    fault("a byte in the fill", fill)

    def off_page(lib):
        # A module moved back to the end of the one before it.
        i, m = next((i, m) for i, m in enumerate(lib.modules)
                    if i > 0 and lib.modules[i - 1]["end"] < m["offset"])
        before = lib.modules[i - 1]
        body = bytes(lib.data[m["offset"]:m["end"]])
        lib.data[before["end"]:m["end"]] = body + bytes(m["end"] - before["end"] - len(body))
        return "%d: module %s does not begin on a page (page size %d)" % (
            before["end"], m["name"], lib.page)
    fault("a module that does not begin on a page", off_page)

    def trailing(lib):
        lib.data += b"\x01\x02\x03"
        return "%d: 3 bytes after the dictionary" % (lib.dict_offset + 512 * lib.blocks)
    fault("bytes after the dictionary", trailing)

    def checksum(lib):
        m = lib.modules[0]
        at, length, rtype = next(r for r in m["records"] if lib.data[r[0] + 2 + r[1]] != 0)
        right = lib.data[at + 2 + length]
        lib.data[at + 2 + length] = (right + 1) & 0xFF
        return "%d: record 0x%02X of module %s has checksum 0x%02X, not 0x%02X" % (
            at, rtype, m["name"], (right + 1) & 0xFF, right)
    fault("a record's wrong checksum", checksum)

    def checksums(lib):
        m = module_with(lib, lambda m: sum(1 for r in m["records"]
                                           if lib.data[r[0] + 2 + r[1]] != 0) > 3)
        wrong = [r for r in m["records"] if lib.data[r[0] + 2 + r[1]] != 0]
        for at, length, _ in wrong:
            lib.data[at + 2 + length] ^= 0xFF
        return "%d: %d records of module %s have a wrong checksum, the first here" % (
            wrong[0][0], len(wrong), m["name"])
    fault("many wrong checksums in one module, counted", checksums)
    return faults


def check_planted(quorel, source, tmp):
    for what, patch in planted_faults(quorel, source):
        lib = Library(quorel, source)
        target = os.path.join(tmp, os.path.basename(source))
        try:
            want = "%s:%s" % (target, patch(lib))
        except (StopIteration, LookupError):
            print("note: %s: no place for %s" % (source, what))
            continue
        lib.write(target)
        r = run(quorel, ["--check", target])
        lines = r.stdout.decode("utf-8", "replace").splitlines()
        if r.returncode != 1 or want not in lines:
            fail("%s planted into %s: exit %d, no line %r in %r" % (
                what, os.path.basename(source), r.returncode, want, lines[:8]))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    quorel, mklib = (os.path.abspath(a) for a in sys.argv[1:])
    shared, real = real_libraries()
    with tempfile.TemporaryDirectory() as tmp:
        check_writer(quorel, mklib, tmp)
        if not real:
            print("note: no real libraries in QUOREL_SHARED_LIBS (%r): those checks skipped"
                  % shared)
        for library in real:
            check_clean(quorel, library, library)
        # Faults go into a library with many modules, on pages of 16 bytes.
        for library in real:
            if os.path.basename(library) in ("maths.lib", "math387r.lib"):
                check_planted(quorel, library, tmp)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
