#!/usr/bin/env python3
"""Checks the links of the project's Markdown documents.

Walks README.md and every .md file under docs/ and reports each link or
picture whose target file does not exist, and each link to a heading
(`file.md#heading` or `#heading`) that the document does not have. Links
to other sites (a scheme such as https:) are not followed; text in code
spans and fenced code blocks is no link. Exits 1 when a link is broken.
Python 3 standard library only.
"""

import argparse
import os
import re
import sys
from urllib.parse import unquote

DOCUMENTS = ("README.md", "docs")

_FENCE_RE = re.compile(r"^ {0,3}(```|~~~)")
_CODE_SPAN_RE = re.compile(r"(`+)(?:(?!\1).)+?\1")
# [text](target "title") and ![alt](target); the text may hold one level of brackets.
_INLINE_RE = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)"
                        r"(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
_REFERENCE_RE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
_SCHEME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def documents(root):
    """The Markdown files to check, relative to root."""
    out = []
    for entry in DOCUMENTS:
        path = os.path.join(root, entry)
        if os.path.isfile(path):
            out.append(entry)
        elif os.path.isdir(path):
            for dirpath, dirnames, filenames in os.walk(path):
                dirnames.sort()
                for name in sorted(filenames):
                    if name.endswith(".md"):
                        out.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/"))
    return out


def prose_lines(text, blank_code=True):
    """(line number, line) outside fenced code blocks, code spans blanked unless told."""
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        m = _FENCE_RE.match(line)
        if m:
            if fence is None:
                fence = m.group(1)
            elif m.group(1) == fence:
                fence = None
            continue
        if fence is None:
            yield number, _CODE_SPAN_RE.sub(lambda s: " " * len(s.group(0)), line) if blank_code else line


def links(text):
    """(line number, target) of every link and picture in the text."""
    for number, line in prose_lines(text):
        for m in _INLINE_RE.finditer(line):
            yield number, m.group(1)
        m = _REFERENCE_RE.match(line)
        if m:
            yield number, m.group(1)


def anchor(heading):
    """The anchor a heading's text gets: lower case, punctuation dropped, spaces as hyphens."""
    text = _CODE_SPAN_RE.sub(lambda s: s.group(0).strip("`"), heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    out = set()
    seen = {}
    for _number, line in prose_lines(text, blank_code=False):
        m = re.match(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        base = anchor(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        out.add(base if n == 0 else "%s-%d" % (base, n))
    return out


def broken_links(root):
    """['file:line: target: why'] of every broken link under root."""
    texts = {}

    def read(rel):
        if rel not in texts:
            with open(os.path.join(root, rel), encoding="utf-8") as f:
                texts[rel] = f.read()
        return texts[rel]

    problems = []
    for rel in documents(root):
        for number, target in links(read(rel)):
            where = "%s:%d: %s" % (rel, number, target)
            if target.startswith("<") and target.endswith(">"):
                target = target[1:-1]
            if not target:
                problems.append(where + ": empty link")
                continue
            if _SCHEME_RE.match(target):
                continue
            path, _, fragment = target.partition("#")
            path = unquote(path)
            if path.startswith("/"):
                problems.append(where + ": a path from the file system's root")
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(rel), path)) if path else rel
            full = os.path.join(root, resolved)
            if not os.path.exists(full):
                problems.append(where + ": no such file")
                continue
            if fragment and resolved.endswith(".md") and os.path.isfile(full):
                if unquote(fragment).lower() not in anchors(read(resolved.replace(os.sep, "/"))):
                    problems.append(where + ": no such heading")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="project root (default: the folder above this script)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    if not documents(root):
        print("check_doc_links: no README.md or docs/ under %s" % root, file=sys.stderr)
        return 2
    problems = broken_links(root)
    for problem in problems:
        print(problem)
    if problems:
        print("check_doc_links: %d broken link(s)" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
