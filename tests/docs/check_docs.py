"""Checks the README and the manual page against the program.

    check_docs.py manpage SOURCE_DIR
        quorel.1 renders without warnings (mandoc -T lint, groff -man -ww) and
        has the usual sections.
    check_docs.py keys SOURCE_DIR KEY_TABLE
        The README's key table lists exactly the codes of the viewer's key
        table, each under the key names that give that code on the keyboard
        (both as the KEY_TABLE program prints them);
        the manual page names the same keys; the bars and the Alt help quoted
        in the README, the bar of the README's screen picture and the labelled
        slots the manual page gives for each bar are the program's.
    check_docs.py exits SOURCE_DIR QUOREL_BINARY
        The usage line and the exit statuses the documents state (the refusal
        of a file that is not OMF among them), from runs of the built program;
        both documents name the same signals.

Exits 77 (skipped) when a tool it needs is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "term"))
import bars  # noqa: E402  (the program's bars, read from its source)

SKIP = 77
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def read(source, path):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        return f.read()


# --- the manual page -------------------------------------------------------

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "EXIT STATUS",
            "ENVIRONMENT", "NOTES"]


def check_manpage(source):
    page = os.path.join(source, "quorel.1")
    if not os.path.exists(page):
        fail("quorel.1 is missing")
        return
    text = read(source, "quorel.1")
    found = re.findall(r'^\.SH\s+"?([^"\n]+?)"?\s*$', text, re.M)
    for section in SECTIONS:
        if section not in found:
            fail("quorel.1 has no section %s" % section)
    order = [s for s in found if s in SECTIONS]
    if order != [s for s in SECTIONS if s in order]:
        fail("quorel.1 sections out of order: %s" % order)

    ran = False
    if shutil.which("mandoc"):
        ran = True
        r = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", page],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0 or r.stdout.strip():
            fail("mandoc -T lint:\n" + r.stdout)
    if shutil.which("groff"):
        ran = True
        r = subprocess.run(["groff", "-man", "-ww", "-z", page],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0 or r.stdout.strip():
            fail("groff -man -ww -z:\n" + r.stdout)
    if not ran:
        print("SKIP: neither mandoc nor groff is installed")
        sys.exit(SKIP)


# --- the keys --------------------------------------------------------------

def program_keys(key_table):
    """The codes of the viewer's key table, and key name -> code as the
    keyboard gives them, from the key_table program's lines."""
    if not os.access(key_table, os.X_OK):
        print("SKIP: the key table program is not built:", key_table)
        sys.exit(SKIP)
    out = subprocess.run([key_table], stdout=subprocess.PIPE, text=True, check=True,
                         timeout=20).stdout
    handled, keyboard = set(), {}
    for line in out.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "handled":
            handled.add(int(words[1], 16))
        elif words[0] == "key":
            keyboard[words[1]] = int(words[2], 16)
    if not handled:
        fail("the viewer's key table is empty")
    return handled, keyboard


def readme_key_table(readme):
    """Rows of the table under '## Keys' whose second column holds codes."""
    section = re.search(r"^## Keys\n(.*?)(?=^## )", readme, re.S | re.M)
    if not section:
        fail("README.md has no '## Keys' section")
        return []
    rows = []
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not re.fullmatch(r"0x[0-9A-Fa-f]{4}(, 0x[0-9A-Fa-f]{4})*",
                                               cells[1]):
            continue
        names = [n.strip() for n in cells[0].split(",")]
        codes = [int(c, 16) for c in cells[1].split(",")]
        rows.append((names, codes, cells[2]))
    if not rows:
        fail("README.md: no key table rows found under '## Keys'")
    return rows


def quoted_block_lines(readme, after):
    """Lines of the first code block that follows the text `after`."""
    at = readme.find(after)
    if at < 0:
        return None
    m = re.search(r"```\n(.*?)```", readme[at:], re.S)
    return m.group(1).splitlines() if m else None


def cpp_string(code, name):
    m = re.search(r"%s\[\]\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;" % name, code)
    if not m:
        return None
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)))


def check_keys(source, key_table):
    readme = read(source, "README.md")
    handled, keyboard = program_keys(key_table)
    listed = set()
    for names, codes, _what in readme_key_table(readme):
        if len(names) != len(codes):
            fail("README key row %s: %d names but %d codes" % (names, len(names), len(codes)))
            continue
        for name, code in zip(names, codes):
            listed.add(code)
            if code not in handled:
                fail("README lists %s (0x%04X), which the viewer does not handle" % (name, code))
            if name not in keyboard:
                fail("README key name %r is not a key the terminal layer knows" % name)
            elif keyboard[name] != code:
                fail("README: %s is 0x%04X on the keyboard, not 0x%04X"
                     % (name, keyboard[name], code))
    for code in sorted(handled - listed):
        fail("the viewer handles 0x%04X, which the README's key table leaves out" % code)

    # The manual page names every key of the table in its KEYS section.
    page = read(source, "quorel.1")
    keys = re.search(r"^\.SH KEYS\n(.*?)^\.SH ", page, re.S | re.M)
    if keys:
        plain = re.sub(r"\\f[BIRP]", "", keys.group(1))
        named = set(re.findall(r"^\.B\s+(.+)$", plain, re.M))
        man_keys = {k.strip() for line in named for k in line.split(",")}
        for names, _codes, _what in readme_key_table(readme):
            for name in names:
                if name not in man_keys:
                    fail("quorel.1 KEYS does not name %s" % name)
        for name in man_keys:
            if name in keyboard and keyboard[name] not in handled:
                fail("quorel.1 KEYS names %s, which the viewer does not handle" % name)
    else:
        fail("quorel.1 has no KEYS section")

    # The bars and the Alt help as the README quotes them.
    background = read(source, "input/background.cpp")
    quoted = quoted_block_lines(readme, "**Function-key bar.**") or []
    bar_texts = [re.search(r'"(.*)"', line).group(1) for line in quoted if '"' in line]
    for name, text in zip(("kMainBar", "kShiftBar", "kAltBar"), bar_texts + [None] * 3):
        want = cpp_string(background, name)
        if want is None:
            fail("input/background.cpp: %s not found" % name)
        elif text != want:
            fail("README's %s differs from the program's:\n  %r\n  %r" % (name, text, want))
    # The screen picture at the README's top ends with the main bar.
    picture = re.search(r"```\n(.*?)```", readme, re.S)
    shown = picture.group(1).splitlines()[-1].rstrip() if picture else None
    if shown != bars.MAIN:
        fail("the bar of README's screen picture differs from the program's:\n  %r\n  %r"
             % (shown, bars.MAIN))
    # The manual page's "Function-key bar." paragraph: each bar's labelled
    # slots, in the order main, Shift, Alt.
    bar_text = re.search(r"^\.B Function-key bar\.\n(.*?)^\.PP", page, re.S | re.M)
    given = re.findall(r'^\.RB \( "?([^"\n]*?)"? \)', bar_text.group(1), re.M) if bar_text else []
    for name, text, bar in zip(("main", "Shift", "Alt"), given + [None] * 3,
                               (bars.MAIN, bars.SHIFT, bars.ALT)):
        want = " ".join(bars.labels(bar))
        if text != want:
            fail("quorel.1's %s bar differs from the program's: %r, not %r" % (name, text, want))
    help_lines = quoted_block_lines(readme, "**Alt help.**") or []
    m = re.search(r"kAltHelp\((.*?)\);", background, re.S)
    if not m:
        fail("input/background.cpp: kAltHelp not found")
    else:
        text = "".join(re.findall(r'u8"((?:[^"\\]|\\.)*)"', m.group(1)))
        want = [line.strip() for line in text.split("\\n") if line.strip()]
        if [line.strip() for line in help_lines] != want:
            fail("README's Alt help differs from the program's:\n  %r\n  %r"
                 % (help_lines, want))


# --- usage and exit statuses -------------------------------------------------

def run(binary, argv, cwd, tty_free=True):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    return subprocess.run([binary] + argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=20,
                          start_new_session=tty_free)


def synopsis_forms(synopsis):
    """The command lines of a SYNOPSIS, one for each group between .br lines."""
    forms, words = [], []
    for line in synopsis.splitlines() + [".br"]:
        macro, _, rest = line.partition(" ")
        if macro == ".br":
            if words:
                forms.append(" ".join(w for w in words if w).replace("\\-", "-"))
            words = []
            continue
        # The alternating-font macros join their arguments.
        alternating = macro in (".BR", ".BI", ".IB", ".IR", ".RB", ".RI")
        words.append("".join(rest.split()) if alternating else rest.strip())
    return forms


def check_batch_forms(binary, tmp, readme, man_forms):
    """The batch forms as --help prints them are those the manual page's
    SYNOPSIS and the README's Scripts section show."""
    r = run(binary, ["--help"], tmp)
    out = r.stdout.decode("utf-8", "replace")
    helped = [line.strip() for line in out.splitlines()
              if line.startswith("\tquorel --")]
    if r.returncode != 0 or not helped:
        fail("--help: status %d, no batch forms in %r" % (r.returncode, out))
    if man_forms != helped:
        fail("quorel.1 SYNOPSIS batch forms %r are not --help's %r" % (man_forms, helped))
    block = quoted_block_lines(readme, "## Scripts") or []
    if [line.strip() for line in block] != helped:
        fail("README's Scripts forms %r are not --help's %r" % (block, helped))


def check_exits(source, binary):
    if not os.access(binary, os.X_OK):
        print("SKIP: the quorel binary is not built:", binary)
        sys.exit(SKIP)
    binary = os.path.abspath(binary)
    readme = read(source, "README.md")
    page = read(source, "quorel.1")
    with tempfile.TemporaryDirectory() as tmp:
        r = run(binary, [], tmp)
        out = r.stdout.decode("utf-8", "replace")
        usage = re.search(r"usage: (quorel .*)", out)
        if r.returncode != 1 or not usage:
            fail("no arguments: status %d, output %r" % (r.returncode, out))
        else:
            if "\n%s\n" % usage.group(1) not in readme:
                fail("README's usage line is not the program's %r" % usage.group(1))
            synopsis = re.search(r"^\.SH SYNOPSIS\n(.*?)^\.SH", page, re.S | re.M).group(1)
            forms = synopsis_forms(synopsis)
            if not forms or forms[0] != usage.group(1):
                fail("quorel.1 SYNOPSIS %r is not the usage %r" % (forms[:1], usage.group(1)))
            check_batch_forms(binary, tmp, readme, forms[1:])

        r = run(binary, [os.path.join(tmp, "absent.lib")], tmp)
        if r.returncode != 1 or b"absent.lib" not in r.stdout:
            fail("a library that cannot be opened: status %d, output %r"
                 % (r.returncode, r.stdout))

        short = os.path.join(tmp, "short.lib")
        with open(short, "wb") as f:
            f.write(b"\x80\x02\x00\x00")
        r = run(binary, [short], tmp)
        if r.returncode != 1 or b"No memory for (OBJ *)obj" not in r.stdout:
            fail("a file shorter than 12 bytes: status %d, output %r" % (r.returncode, r.stdout))

        # A file that is no OMF at all is refused, naming it as typed.
        with open(os.path.join(tmp, "notes.txt"), "wb") as f:
            f.write(b"These are notes, not an object-module library.\n")
        r = run(binary, ["notes.txt"], tmp)
        refusal = "quorel: notes.txt: not an OMF library or object file"
        if r.returncode != 1 or r.stdout.decode("utf-8", "replace").strip() != refusal:
            fail("a file that is not OMF: status %d, output %r" % (r.returncode, r.stdout))
        for document, text in (("README.md", readme), ("quorel.1", page)):
            if "not an OMF library or object file" not in text:
                fail("%s does not say how a file that is not OMF is refused" % document)

        # Without a terminal: the library is read, then the viewer cannot start.
        lib = os.path.join(source, "examples", "sample.lib")
        r = run(binary, [lib], tmp)
        if r.returncode != 1 or b"quorel: no terminal to draw on" not in r.stdout:
            fail("no terminal: status %d, output %r" % (r.returncode, r.stdout))
        for document, text in (("README.md", readme), ("quorel.1", page)):
            if "no terminal to draw" not in text:
                fail("%s does not say what happens without a terminal" % document)
    # What each signal does is told in both documents: they name the same ones.
    named = [set(re.findall(r"\bSIG[A-Z0-9]+\b", text)) for text in (readme, page)]
    if named[0] != named[1]:
        fail("the README and quorel.1 name different signals: only in the README %s, "
             "only in quorel.1 %s" % (sorted(named[0] - named[1]), sorted(named[1] - named[0])))


def main():
    if len(sys.argv) < 3:
        print("usage: check_docs.py manpage|keys|exits SOURCE_DIR [KEY_TABLE|QUOREL_BINARY]")
        sys.exit(2)
    mode, source = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "manpage":
        check_manpage(source)
    elif mode == "keys":
        check_keys(source, sys.argv[3] if len(sys.argv) > 3 else "")
    elif mode == "exits":
        check_exits(source, sys.argv[3] if len(sys.argv) > 3 else "")
    else:
        print("unknown mode", mode)
        sys.exit(2)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
