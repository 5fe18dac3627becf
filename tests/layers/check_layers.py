"""Checks that the includes between the source folders run one way.

    check_layers.py SOURCE_DIR [--host=HOST:FOLDER,FOLDER ...] FOLDER=USED,USED ...

Each FOLDER=... names one folder of the system's code and the folders it may
include, as the build links them. A file of FOLDER may include its own
folder's headers and those of the folders it uses, nothing else; the uses
must form no cycle. Outside the system's folders only tests/ may include
tests/.

A FOLDER with a slash is a room of a folder (pc/keys=pc/text): once a folder
has rooms, each of its subfolders must be one. A room includes its own
headers, the rooms it uses and the folder's root (its files outside every
room), which includes no room. Code outside the folder includes any room of
it, as its folder uses the folder.

Host-only code lies in folders named for the host, at any depth: each
--host=HOST:FOLDER,... names the folder names of one host (the build takes
them on that host only). Only a file in such a folder may include a header
of one, and only of its own host. The project's headers are checked in both
forms, "pc/x.h" and <pc/x.h>.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
HOST_FOLDERS = {"posix": "posix", "windows": "windows"}  # unless --host says otherwise
SOURCE_SUFFIXES = (".cpp", ".h")


def parse_layers(arguments):
    layers = {}
    for argument in arguments:
        folder, _, uses = argument.partition("=")
        layers[folder] = {use for use in uses.split(",") if use}
    return layers


def parse_hosts(arguments):
    """The host of each host folder name, from --host=HOST:FOLDER,FOLDER."""
    hosts = {}
    for argument in arguments:
        host, _, folders = argument.partition(":")
        for folder in folders.split(","):
            hosts[folder] = host
    return hosts or dict(HOST_FOLDERS)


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


def host_of(path, hosts):
    """The host of the host folder a path lies in, or None for portable code."""
    parts = path.split("/")[:-1]
    return next((hosts[part] for part in parts if part in hosts), None)


def host_folders(host, hosts):
    return ", ".join(f"{folder}/" for folder in sorted(hosts) if hosts[folder] == host)


def unit_of(path, layers):
    """The folder or room a path of the tree lies in: "pc/keys" for
    pc/keys/posix/x.cpp once pc has rooms, "pc" for pc/x.h, "scan" for
    scan/x.cpp."""
    parts = path.split("/")
    room = "/".join(parts[:2])
    if len(parts) > 2 and room in layers:
        return room
    return parts[0]


def has_rooms(folder, layers):
    return any(name.startswith(folder + "/") for name in layers)


def include_fault(unit, target, layers):
    """Why a file of `unit` may not include a header of `target`, or None."""
    if target == unit:
        return None
    folder, target_folder = unit.split("/")[0], target.split("/")[0]
    if folder == target_folder:
        if target == folder:
            return None  # a folder's root is below each of its rooms
        if unit == folder:
            return f"the root of {folder}/ includes no room"
        if target in layers[unit]:
            return None
        return f"{unit} may use only {sorted(layers[unit]) or 'the root'} of {folder}/"
    if target_folder in layers[folder]:
        return None
    return f"{folder} may use only {sorted(layers[folder]) or 'itself'}"


def check(source, layers, hosts=None):
    """Returns the list of faults found; empty when the tree is sound."""
    hosts = hosts or dict(HOST_FOLDERS)
    faults = []
    for folder in layers:
        for used in layers[folder]:
            if used not in layers:
                faults.append(f"{folder} uses {used}, which is no folder of the system")
            elif "/" in folder and used.split("/")[0] != folder.split("/")[0]:
                faults.append(f"{folder} uses {used}, which is no room of its folder")
            elif "/" in used and "/" not in folder:
                faults.append(f"{folder} uses {used}, a room: a folder uses a whole folder")
    cycle = find_cycle(layers)
    if cycle:
        faults.append("the folders' uses form a cycle: " + " -> ".join(cycle))
    for path in source_files(source):
        folder = path.split("/")[0]
        unit = unit_of(path, layers)
        if (folder in layers and has_rooms(folder, layers) and unit == folder
                and path.count("/") > 1):
            room = "/".join(path.split("/")[:2])
            faults.append(f"{path}: {room}/ is no room of {folder}/; name it with its uses "
                          "in CMakeLists.txt (quorel_room)")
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
            target = unit_of(included, layers) if "/" in included else unit
            host = host_of(included, hosts) if "/" in included else None
            if host is not None and host != host_of(path, hosts):
                faults.append(f'{path}:{line}: includes "{included}"; only code in a '
                              f"{host} folder ({host_folders(host, hosts)}) may")
            if folder in layers:
                fault = include_fault(unit, target, layers)
                if fault:
                    faults.append(f'{path}:{line}: includes "{included}"; {fault}')
            elif target == "tests" and folder != "tests":
                faults.append(f'{path}:{line}: includes "{included}"; only tests/ may')
    return faults


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    options = [a for a in sys.argv[2:] if a.startswith("--host=")]
    layers = parse_layers(a for a in sys.argv[2:] if not a.startswith("--"))
    faults = check(sys.argv[1], layers, parse_hosts(o[len("--host="):] for o in options))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
