#!/usr/bin/env python3
"""Counts the process-wide state of runtime/api and fails above the ceilings.

Two figures, both over runtime/api/**.{h,cpp}:
- mutable function-local statics: a `static` variable declared in a function
  body that is not `static const` or `static constexpr` (a table built once
  from constants stays; a static function or member function is not counted);
- test-only names: distinct identifiers ending in `ForTest` or `ForTesting`.
Comments and string literals are skipped. Exits 1 when a figure is above its
ceiling; `--list` prints every static (file:line) and every test-only name
with the files that use it. Python 3 standard library only.
"""

import argparse
import os
import re
import sys

FOLDER = os.path.join("runtime", "api")
# The state that has no owner object yet; lower these as it moves, never raise them.
MAX_STATICS = 5
MAX_TEST_NAMES = 10

TOKEN_RE = re.compile(
    r"""//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'"""
    r"""|(?P<word>[A-Za-z_]\w*)|(?P<punct>[{}();=<>:,\[\]])|\n""",
    re.S,
)
TEST_NAME_RE = re.compile(r"^\w+ForTest(?:ing)?$")
TYPE_HEADS = {"class", "struct", "union", "enum", "namespace"}
IMMUTABLE = {"const", "constexpr", "constinit"}
SPECIFIERS = {"inline", "thread_local"}


def tokens(text):
    """(kind, text, line) for each word and punctuation outside comments and literals."""
    line = 1
    for m in TOKEN_RE.finditer(text):
        piece = m.group(0)
        if m.group("word"):
            yield "word", piece, line
        elif m.group("punct"):
            yield "punct", piece, line
        line += piece.count("\n")


def local_statics(text):
    """Lines of the mutable statics declared in function bodies of one source."""
    found = []
    scopes = []  # one of "type", "function" per open brace
    head = []  # tokens since the last statement boundary
    toks = list(tokens(text))
    for i, (kind, tok, line) in enumerate(toks):
        in_function = "function" in scopes
        if tok == "{":
            if in_function:
                scopes.append("function")
            elif any(t in TYPE_HEADS for t in head) and "(" not in head:
                scopes.append("type")
            elif ")" in head or (head and head[-1] == "]"):
                scopes.append("function")
            else:
                scopes.append("type")  # an initializer or extern "C" block
            head = []
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            head = []
            continue
        if tok == ";":
            head = []
            continue
        if in_function and tok == "static" and not head:
            rest = [t for _, t, _ in toks[i + 1:i + 4]]
            while rest and rest[0] in SPECIFIERS:
                rest.pop(0)
            if not rest or rest[0] not in IMMUTABLE:
                found.append(line)
        head.append(tok)
    return found


def sources(root):
    base = os.path.join(root, FOLDER)
    for folder, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root), path


def count(root):
    """([(file, line)] of the statics, {test-only name: set of files})."""
    statics, names = [], {}
    for rel, path in sources(root):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        statics.extend((rel, line) for line in local_statics(text))
        for kind, tok, _ in tokens(text):
            if kind == "word" and TEST_NAME_RE.match(tok):
                names.setdefault(tok, set()).add(rel)
    return sorted(statics), names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--list", action="store_true", help="print every static and test-only name")
    parser.add_argument("--max-statics", type=int, default=MAX_STATICS)
    parser.add_argument("--max-test-names", type=int, default=MAX_TEST_NAMES)
    args = parser.parse_args()
    statics, names = count(args.root)
    if args.list:
        for rel, line in statics:
            print(f"static {rel}:{line}")
        for name in sorted(names):
            print(f"name {name}: {', '.join(sorted(names[name]))}")
    failed = False
    if len(statics) > args.max_statics:
        print(f"runtime/api: {len(statics)} mutable function-local statics, at most {args.max_statics}")
        failed = True
    if len(names) > args.max_test_names:
        print(f"runtime/api: {len(names)} test-only names, at most {args.max_test_names}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
