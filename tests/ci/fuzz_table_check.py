#!/usr/bin/env python3
"""Checks that the fuzz table of docs/testing.md has one row per fuzz target of the
build, with the target's corpus folder, and no row for a target that does not
exist.

Usage: fuzz_table_check.py docs/testing.md SOURCE_ROOT name=corpus_dir ...
"""
import os
import re
import sys


def table_rows(readme_text):
    rows = {}
    for line in readme_text.splitlines():
        m = re.match(r"^\| `([A-Za-z0-9_]+_fuzzer)` \|.*\| `([^`]+)` \|\s*$", line)
        if m:
            rows[m.group(1)] = m.group(2).rstrip("/")
    return rows


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        rows = table_rows(f.read())
    root = os.path.realpath(argv[2])
    built = {}
    for item in argv[3:]:
        name, _, corpus = item.partition("=")
        built[name] = os.path.relpath(os.path.realpath(corpus), root)
    problems = []
    for name, corpus in sorted(built.items()):
        if name not in rows:
            problems.append("missing row: " + name + " (corpus " + corpus + "/)")
        elif rows[name] != corpus:
            problems.append("wrong corpus for " + name + ": " + rows[name] + "/ instead of " + corpus + "/")
    for name in sorted(set(rows) - set(built)):
        problems.append("row for a target the build does not have: " + name)
    if not built:
        problems.append("the build reported no fuzz targets")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
