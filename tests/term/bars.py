"""The key bars of row 24 as the program draws them, read from its source
(input/background.cpp: kMainBar, kShiftBar, kAltBar), so that the terminal
tests follow the program's slots instead of fixing their texts: each bar is
ten slots of eight columns, a slot's digit and then its label, blank for a
key without one."""
import os
import re

SLOTS, SLOT_WIDTH = 10, 8
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "input",
                      "background.cpp")


def _bar(code, name):
    m = re.search(r"\b%s\[\]\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;" % name, code)
    if not m:
        raise RuntimeError("%s: %s not found" % (SOURCE, name))
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)))
    if len(text) != SLOTS * SLOT_WIDTH:
        raise RuntimeError("%s: %s is not %d slots of %d columns" % (SOURCE, name, SLOTS,
                                                                    SLOT_WIDTH))
    return text


with open(SOURCE, encoding="utf-8") as _f:
    _code = _f.read()
# Each bar as row 24 shows it, without the blanks after its last slot's
# digit (a terminal's or tmux's row text may leave them out).
MAIN, SHIFT, ALT = (_bar(_code, name).rstrip() for name in ("kMainBar", "kShiftBar", "kAltBar"))


def labels(bar):
    """The slots that have a label, as digit and label ("1Help")."""
    slots = [bar[i:i + SLOT_WIDTH].strip() for i in range(0, len(bar), SLOT_WIDTH)]
    return [s for s in slots if len(s) > 1]


def empty_slot_cell(bar):
    """The middle of the first slot without a label: a cell of the bar's
    colour with no character on it."""
    padded = bar.ljust(SLOTS * SLOT_WIDTH)
    for n in range(SLOTS):
        if not padded[n * SLOT_WIDTH + 2:(n + 1) * SLOT_WIDTH].strip():
            return (n * SLOT_WIDTH + SLOT_WIDTH // 2, 24)
    raise RuntimeError("the bar %r has no slot without a label" % bar)
