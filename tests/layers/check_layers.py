"""Checks that the includes between the source folders run one way.

    check_layers.py SOURCE_DIR FOLDER=USED,USED ...

Each FOLDER=... names one folder of the system's code and the folders it may
include, as the build links them. A file of FOLDER may include its own
folder's headers and those of the folders it uses, nothing else; the uses
must form no cycle. Outside the system's folders only tests/ may include
tests/. Host-only code lies in posix/ and win32/ folders: only a file in such
a folder may include a header of one, and only of its own host. The project's
headers are checked in both forms, "pc/x.h" and <pc/x.h>.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
HOST_FOLDERS = ("posix", "win32")
SOURCE_SUFFIXES = (".cpp", ".h")


def parse_layers(arguments):
    layers = {}
    for argument in arguments:
        folder, _, uses = argument.partition("=")
        layers[folder] = {use for use in uses.split(",") if use}
    return layers


def find_cycle(layers):
    """Returns one cycle of folders as a list, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for used in sorted(layers.get(folder, ())):
            if state.get(used) == "open":
                return path[path.index(used):] + [used]
            if used not in state:
                cycle = visit(used, path + [used])
                if cycle:
                    return cycle
        state[folder] = "done"
        return None

    for folder in sorted(layers):
        if folder not in state:
            cycle = visit(folder, [folder])
            if cycle:
                return cycle
    return None


def source_files(source):
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(root, name), source).replace(os.sep, "/")


def host_of(path):
    """The host folder a path lies in, or None for portable code."""
    parts = path.split("/")[:-1]
    return next((part for part in parts if part in HOST_FOLDERS), None)


def check(source, layers):
    """Returns the list of faults found; empty when the tree is sound."""
    faults = []
    for folder in layers:
        for used in layers[folder]:
            if used not in layers:
                faults.append(f"{folder} uses {used}, which is no folder of the system")
    cycle = find_cycle(layers)
    if cycle:
        faults.append("the folders' uses form a cycle: " + " -> ".join(cycle))
    for path in source_files(source):
        folder = path.split("/")[0]
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            quoted, angled = match.groups()
            included = quoted or angled
            line = text.count("\n", 0, match.start()) + 1
            if angled is not None:
                # <cstdio>, <sys/ioctl.h>: the compiler's and the system's.
                if "/" not in angled or angled.split("/")[0] not in set(layers) | {"tests"}:
                    continue
            target = included.split("/")[0] if "/" in included else folder
            host = host_of(included) if "/" in included else None
            if host is not None and host != host_of(path):
                faults.append(f'{path}:{line}: includes "{included}"; only code in a '
                              f"{host}/ folder may")
            if folder in layers:
                if target != folder and target not in layers[folder]:
                    faults.append(f'{path}:{line}: includes "{included}"; '
                                  f"{folder} may use only {sorted(layers[folder]) or 'itself'}")
            elif target == "tests" and folder != "tests":
                faults.append(f'{path}:{line}: includes "{included}"; only tests/ may')
    return faults


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    faults = check(sys.argv[1], parse_layers(sys.argv[2:]))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
