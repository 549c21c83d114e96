#!/usr/bin/env python3
"""Checks that every setter tests alone call is a test seam that tests/test_seams.txt names.

A setter named Set...ForTest, Set...ForTests or Set...ForTesting ("void Set...ForTest(") that a header of runtime/,
platform/, plugin/ or tools/ declares (the files git tracks) and that no line of runtime/, platform/, plugin/, tools/
or bench/ calls (a line naming it with "(" that is not its own declaration or definition, as the project rules script
decides it for the setters of hooks) is installed by tests only: the program keeps its default. Such a setter must be
a true test seam (a clock, a random source, fault injection, a stand-in for a dialog, a file, a folder or a device) and
tests/test_seams.txt must name it on a line "Name: the real default the program uses". The check fails naming each
one the list does not hold, and each line of the list whose setter no header declares any more. Exits 1 on either,
2 when git cannot list the files.
Python 3 standard library and git only.
"""

import argparse
import os
import re
import subprocess
import sys

DECLARING = ("runtime/", "platform/", "plugin/", "tools/")
CALLING = DECLARING + ("bench/",)
LIST = "tests/test_seams.txt"
TEST_SETTER_RE = re.compile(r"\bvoid (Set[A-Z][A-Za-z0-9]*ForTest(?:s|ing)?)\(")
LISTED_RE = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*):[ \t]*(\S.*)?$")


def tracked_files(root):
    """The files git tracks under root, as paths relative to it."""
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    return [p for p in out.decode("utf-8", "replace").split("\0") if p]


def read_text(root, rel):
    try:
        with open(os.path.join(root, rel), "rb") as f:
            data = f.read()
    except OSError:
        return ""
    return "" if b"\0" in data else data.decode("utf-8", "replace")


def listed_setters(root):
    """{name: line number} of the list's lines that name a setter with its default."""
    names = {}
    with open(os.path.join(root, LIST), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = LISTED_RE.match(line.rstrip("\n"))
            if m and m.group(2):
                names.setdefault(m.group(1), number)
    return names


def declared_setters(root, files):
    """Every name declared "void Name(" in the headers, and the test setters among them."""
    declared, test_setters = set(), set()
    for rel in files:
        if rel.startswith(DECLARING) and rel.endswith(".h"):
            text = read_text(root, rel)
            declared.update(re.findall(r"\bvoid (?:[A-Za-z0-9_]+::)?([A-Za-z_][A-Za-z0-9_]*)\(", text))
            test_setters.update(TEST_SETTER_RE.findall(text))
    return declared, test_setters


def called_setters(root, files, names):
    """The names that some line of the program's folders calls, their own declarations and definitions aside."""
    if not names:
        return set()
    name_re = re.compile(r"\b(" + "|".join(sorted(names)) + r")\(")
    called = set()
    for rel in files:
        if not rel.startswith(CALLING):
            continue
        for line in read_text(root, rel).splitlines():
            for name in set(name_re.findall(line)) - called:
                if not re.search(r"void (?:[A-Za-z0-9_]+::)?" + name + r"\(", line):
                    called.add(name)
    return called


def problems(root):
    files = tracked_files(root)
    declared, test_setters = declared_setters(root, files)
    listed = listed_setters(root)
    test_only = test_setters - called_setters(root, files, test_setters)
    found = [f"{name}: set by tests only; {LIST} names no default the program uses for it"
             for name in sorted(test_only - set(listed))]
    found += [f"{LIST}:{listed[name]}: {name} is declared nowhere any more"
              for name in sorted(set(listed) - declared, key=listed.get)]
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = parser.parse_args(argv)
    try:
        found = problems(args.root)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"cannot list the sources git tracks under {args.root}: {error}", file=sys.stderr)
        return 2
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("A setter that tests alone call is a true test seam named in " + LIST +
              " as 'Name: the real default the program uses'; any other is installed by the program.", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
