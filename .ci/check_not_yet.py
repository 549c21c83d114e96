#!/usr/bin/env python3
"""Checks that the lists of what does not run yet name nothing that does.

The lists are README.md's "What it does not do yet" and the "Not yet" part of
docs/capabilities.md. A clause of them (text between ".", ";", "(" and ")")
that says something is missing ("not yet", "not there", "not built", "not
bound", "not chosen", "missing") must not name, in backquotes, a scenario
command or a family of them (`rpg_`) that docs/scenario-commands.md lists, or
an `Object.method` that docs/script-objects.md lists: those are written from
the sources (and checked against them by the script_api_lists test), so a
name there runs. Exits 1 and lists each such clause. Python 3 standard
library only.
"""

import argparse
import os
import re
import sys

LISTS = (("README.md", "## What it does not do yet"), ("docs/capabilities.md", "## Not yet"))
NEGATION_RE = re.compile(r"\b(?:not (?:yet|there|built|bound|chosen)|missing)\b")
CODE_RE = re.compile(r"`([^`\n]+)`")
CLAUSE_SPLIT_RE = re.compile(r"\.\s|;|\(|\)|\.$")
# A generated list's line: "- Family (N): `a`, `b`" or "- `Object` (N): `a`, `b`".
LIST_LINE_RE = re.compile(r"^- (?:`(\w+)`|\w+) \(\d+\):(.*)$")


def listed_names(root, rel):
    """{owner or None: set of names} from a generated list, its wrapped lines joined."""
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        text = f.read()
    names = {}
    owner, body = None, None
    for line in text.splitlines() + ["- end (0):"]:
        m = LIST_LINE_RE.match(line)
        if m or not line.startswith("  "):
            if body is not None:
                names.setdefault(owner, set()).update(CODE_RE.findall(body))
            body = None
        if m:
            owner, body = m.group(1), m.group(2)
        elif body is not None:
            body += " " + line
    return names


def section(text, heading):
    start = text.find("\n" + heading + "\n")
    if start < 0:
        return None
    end = text.find("\n## ", start + len(heading) + 2)
    return text[start:] if end < 0 else text[start:end]


def running_names(root):
    """A test of whether a backquoted name runs: a command, a family of commands or Object.method."""
    commands = set()
    for names in listed_names(root, "docs/scenario-commands.md").values():
        commands.update(names)
    methods = {owner: names for owner, names in listed_names(root, "docs/script-objects.md").items() if owner}

    def runs(name):
        if name in commands:
            return True
        if name.endswith("_") and len(name) > 1 and any(c.startswith(name) for c in commands):
            return True
        owner, dot, method = name.partition(".")
        method = method.split("(")[0]
        return bool(dot) and method in methods.get(owner, ())

    return runs


def untrue_clauses(root):
    runs = running_names(root)
    problems = []
    for rel, heading in LISTS:
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            part = section(f.read(), heading)
        if part is None:
            problems.append(f"{rel}: no part {heading!r}")
            continue
        # Backquoted names stand in the text as placeholders, so that their
        # dots and brackets split nothing.
        codes = []

        def hold(m):
            codes.append(m.group(1))
            return f"\0{len(codes) - 1}\0"

        held = CODE_RE.sub(hold, " ".join(part.split()))
        for clause in CLAUSE_SPLIT_RE.split(held):
            if not NEGATION_RE.search(re.sub(r"\0\d+\0", "", clause)):
                continue
            named = [codes[int(i)] for i in re.findall(r"\0(\d+)\0", clause)]
            running = [n for n in named if runs(n)]
            if running:
                shown = re.sub(r"\0(\d+)\0", lambda m: "`" + codes[int(m.group(1))] + "`", clause).strip()
                problems.append(f"{rel}: names as missing what runs ({', '.join(running)}): {shown[:200]}")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    problems = untrue_clauses(args.root)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
