#!/usr/bin/env python3
"""The tests a ctest run skipped, each with its reason, from the run's JUnit
file (ctest --output-junit FILE): a test script's "SKIP: ..." line, or the
message of a GoogleTest GTEST_SKIP(), or else the output's last line.

Usage: skipped.py JUNIT_FILE [TITLE]"""
import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    said = [line[len("SKIP:"):].strip() for line in lines if line.startswith("SKIP:")]
    if said:
        return "; ".join(said)
    # GoogleTest: "file:line: Skipped", the message, "[  SKIPPED ] Case (n ms)".
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            message = []
            for rest in lines[i + 1:]:
                if rest.startswith("[  SKIPPED ]"):
                    break
                message.append(rest)
            return " ".join(message) or "skipped, with no message"
    return lines[-1] if lines else "no output"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: skipped.py JUNIT_FILE [TITLE]")
    title = sys.argv[2] if len(sys.argv) == 3 else sys.argv[1]
    skipped = []
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            skipped.append((case.get("name"), reason(case.findtext("system-out") or "")))
    print("%s: %d tests skipped%s" % (title, len(skipped), ":" if skipped else ""))
    for name, why in sorted(skipped):
        print("  %s: %s" % (name, why))


main()
