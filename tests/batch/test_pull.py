"""--pull and --uses as a script uses them on the real libraries of
QUOREL_SHARED_LIBS, each answer checked against the others: every module
--pull takes defines (--find) the name that took it, in the first library
that defines it, and the module that needed the name uses it (--uses); the
names left unresolved are defined nowhere; the JSON form says the same as
the lines. Skipped (exit 77) without real libraries.

    test_pull.py QUOREL
"""
import json
import os
import sys

from scripts import fail, finish, real_libraries, run

SKIP = 77


def lines(r):
    return [line.split("\t") for line in r.stdout.decode("utf-8").splitlines()]


def check_pull(quorel, libraries, name):
    r = run(quorel, ["--pull", name] + libraries)
    got = lines(r)
    several = len(libraries) > 1
    taken = [row for row in got if row[1 if several else 0] != "-"]
    unresolved = [row for row in got if row[1 if several else 0] == "-"]
    if r.returncode != (1 if unresolved else 0) or not taken:
        fail("--pull %s: exit %d, %d modules taken" % (name, r.returncode, len(taken)))
        return
    modules = set()
    for row in taken:
        library, module, symbol, needed_by = row if several else [libraries[0]] + row
        if (library, module) in modules:
            fail("--pull %s: %s taken twice" % (name, module))
        modules.add((library, module))
        # The first library that defines the symbol, its first module.
        found = lines(run(quorel, ["--find", symbol] + libraries))
        first = found[0] if found else None
        want = ([library, module] if several else [module])
        if first is None or first[:len(want)] != want:
            fail("--pull %s: %s took %s, but --find gives %r" % (name, symbol, module, first))
        if needed_by != "-":
            users = [u[1 if several else 0] for u in lines(run(quorel, ["--uses", symbol] +
                                                              libraries))]
            if needed_by not in users:
                fail("--pull %s: %s needed by %s, which --uses does not name" % (
                    name, symbol, needed_by))
    for row in unresolved:
        symbol = row[2 if several else 1]
        if run(quorel, ["--find", symbol] + libraries).returncode != 1:
            fail("--pull %s: %s left unresolved, but some module defines it" % (name, symbol))
    doc = json.loads(run(quorel, ["--pull", name, "--json"] + libraries).stdout)
    if [t["module"] for t in doc["taken"]] != [row[1 if several else 0] for row in taken] or \
            len(doc["unresolved"]) != len(unresolved):
        fail("--pull %s --json: not what the lines say" % name)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    quorel = os.path.abspath(sys.argv[1])
    shared, real = real_libraries()
    by_name = {os.path.basename(p): p for p in real}
    if "maths.lib" not in by_name or "math387r.lib" not in by_name:
        print("SKIP: maths.lib and math387r.lib are not in QUOREL_SHARED_LIBS (%r)" % shared)
        return SKIP
    maths, math387 = by_name["maths.lib"], by_name["math387r.lib"]
    for name in ("sin_", "pow_", "__fprem_"):
        check_pull(quorel, [maths], name)
    check_pull(quorel, [math387, maths], "sin_")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
