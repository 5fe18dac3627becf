"""The include check on small trees: each case a tree, the uses, and the
fault the check must report (None: the tree is sound)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

USES = {"pc": set(), "scan": {"pc"}, "lines": {"scan", "pc"}}
ROOMS = dict(USES, **{"pc/text": set(), "pc/keys": {"pc/text"}, "pc/files": {"pc/text"},
                      "pc/x11": {"pc/files"}})
HOSTS = {"posix": "posix", "x11": "posix", "windows": "windows"}

CASES = [
    ("includes downward and within the folder",
     {"lines/a.cpp": '#include "lines/a.h"\n#include "scan/b.h"\n#include "pc/c.h"\n',
      "scan/b.cpp": '#include "b.h"\n#include <cstdio>\n'},
     USES, None),
    ("a lower folder includes an upper one",
     {"scan/b.cpp": '#include "pc/c.h"\n\n  #  include "lines/a.h"\n'},
     USES, 'scan/b.cpp:3: includes "lines/a.h"'),
    ("a folder includes one beside it",
     {"pc/c.cpp": '#include "scan/b.h"\n'},
     USES, 'pc/c.cpp:1: includes "scan/b.h"'),
    ("an include in a comment is no include",
     {"pc/c.cpp": '// see #include "lines/a.h"\n'},
     USES, None),
    ("a tool outside the system includes a test's helper",
     {"bench/b.cpp": '#include "pc/c.h"\n#include "tests/support/s.h"\n',
      "tests/t.cpp": '#include "tests/support/s.h"\n'},
     USES, 'bench/b.cpp:2: includes "tests/support/s.h"; only tests/ may'),
    ("an upper folder's header in angle brackets",
     {"scan/b.cpp": '#include <cstdio>\n#include <sys/ioctl.h>\n#include <lines/a.h>\n'},
     USES, 'scan/b.cpp:3: includes "lines/a.h"'),
    ("host code includes its own host's headers and portable ones",
     {"pc/posix/t.cpp": '#include "pc/posix/tty.h"\n#include "pc/term/decoder.h"\n',
      "tests/pc/posix/t_test.cpp": '#include "pc/posix/tty.h"\n',
      "app/main.cpp": '#include "pc/host.h"\n'},
     {"pc": set(), "app": {"pc"}}, None),
    ("portable code includes a host-only header",
     {"pc/term/r.cpp": '#include "pc/posix/tty.h"\n'},
     USES, 'pc/term/r.cpp:1: includes "pc/posix/tty.h"; only code in a posix folder (posix/) may'),
    ("one host's code includes the other's",
     {"pc/windows/c.cpp": '#include <pc/posix/clock.h>\n'},
     USES, 'pc/windows/c.cpp:1: includes "pc/posix/clock.h"; only code in a posix folder'),
    ("a folder named for a host, at any depth, is that host's",
     {"pc/x11/w.cpp": '#include "pc/files/posix/f.h"\n',
      "pc/files/f.cpp": '#include "pc/files/posix/g.h"\n'},
     ROOMS, 'pc/files/f.cpp:1: includes "pc/files/posix/g.h"; only code in a posix folder (posix/, x11/)',
     HOSTS),
    ("rooms include the root, the rooms they use and their host parts",
     {"pc/keys/k.cpp": '#include "pc/pc.h"\n#include "pc/text/t.h"\n#include "pc/keys/m.h"\n',
      "pc/files/posix/f.cpp": '#include "pc/files/f.h"\n#include "pc/files/posix/g.h"\n',
      "pc/x11/w.cpp": '#include "pc/files/posix/f.h"\n',
      "pc/m.cpp": '#include "pc/machine.h"\n',
      "scan/s.cpp": '#include "pc/keys/k.h"\n#include "pc/pc.h"\n'},
     ROOMS, None, HOSTS),
    ("a room includes one it does not use",
     {"pc/text/t.cpp": '#include "pc/keys/k.h"\n'},
     ROOMS, 'pc/text/t.cpp:1: includes "pc/keys/k.h"; pc/text may use only the root of pc/'),
    ("a room's host part includes a room its room does not use",
     {"pc/files/posix/f.cpp": '#include "pc/keys/k.h"\n'},
     ROOMS, "pc/files may use only ['pc/text'] of pc/", HOSTS),
    ("the root includes a room",
     {"pc/machine.cpp": '#include "pc/keys/k.h"\n'},
     ROOMS, 'pc/machine.cpp:1: includes "pc/keys/k.h"; the root of pc/ includes no room'),
    ("a folder inside a folder of rooms that is no room",
     {"pc/term/r.cpp": '#include "pc/pc.h"\n'},
     ROOMS, "pc/term/ is no room of pc/"),
    ("the rooms' uses form a cycle",
     {"pc/text/t.cpp": ""},
     dict(ROOMS, **{"pc/text": {"pc/keys"}}), "form a cycle"),
    ("a room uses a folder",
     {"pc/text/t.cpp": ""},
     dict(ROOMS, **{"pc/text": {"scan"}}), "pc/text uses scan, which is no room of its folder"),
    ("the uses form a cycle",
     {"pc/c.cpp": ""},
     {"pc": {"lines"}, "scan": {"pc"}, "lines": {"scan"}}, "form a cycle"),
    ("a folder uses one the system lacks",
     {"pc/c.cpp": ""},
     {"pc": {"gui"}}, "gui, which is no folder"),
]


def run(files, uses, hosts=None):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        return check_layers.check(root, uses, hosts)


def main():
    failed = 0
    for name, files, uses, expected, *hosts in CASES:
        faults = run(files, uses, *hosts)
        if expected is None:
            ok = not faults
        else:
            ok = len(faults) == 1 and expected in faults[0]
        if not ok:
            failed += 1
            print(f"FAIL: {name}: expected {expected!r}, got {faults}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
