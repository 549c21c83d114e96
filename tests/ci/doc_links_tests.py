#!/usr/bin/env python3
"""Tests of .ci/check_doc_links.py on small document trees written here."""

import os
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "check_doc_links.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_doc_links  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

TREE = {
    "README.md": """
        # Title
        See [the docs](docs/README.md), [testing](docs/testing.md#fuzz-build) and
        ![a picture](docs/shot.png "its title"), [a site](https://example.org/none.md).
        In code `[not a link](missing.md)` is no link.

        ```sh
        echo "[also no link](gone.md)"
        ```
        [ref]: docs/testing.md
    """,
    "docs/README.md": """
        # Documents
        [Back](../README.md), [up to a heading](#documents), [the `code` one](testing.md#the-code-part).
    """,
    "docs/testing.md": """
        # Testing
        ## Fuzz build
        ## The `code` part
    """,
    "docs/shot.png": "",
}




class DocLinks(TreeCase):
    SCRIPT = SCRIPT

    def test_links_that_resolve_pass(self):
        write_tree(self.root, TREE)
        self.assertEqual(check_doc_links.broken_links(self.root), [])
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_kind_of_broken_link_is_reported(self):
        cases = [
            ("docs/README.md", "[gone](gone.md)", "docs/README.md:2: gone.md: no such file"),
            ("docs/README.md", "![gone](pictures/gone.png)", "pictures/gone.png: no such file"),
            ("README.md", "[wrong folder](testing.md)", "README.md:2: testing.md: no such file"),
            ("README.md", "[a heading it lacks](docs/testing.md#sanitizer)", "no such heading"),
            ("docs/testing.md", "[its own](#missing)", "#missing: no such heading"),
            ("docs/README.md", "[ref]: ../nowhere.md", "../nowhere.md: no such file"),
            ("docs/README.md", "[absolute](/etc/passwd)", "a path from the file system's root"),
        ]
        for rel, line, expected in cases:
            with self.subTest(line=line):
                files = dict(TREE)
                files[rel] = "# Documents\n" + line + "\n"
                write_tree(self.root, files)
                problems = check_doc_links.broken_links(self.root)
                self.assertTrue(any(expected in p for p in problems), problems)
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("broken link", result.stderr)


if __name__ == "__main__":
    unittest.main()
