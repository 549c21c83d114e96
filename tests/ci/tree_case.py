"""A test case that writes a small source or document tree into a folder of its own."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest


def write_tree(root, files):
    """Writes {relative path: text} under root, each text dedented."""
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


class TreeCase(unittest.TestCase):
    """self.root is an empty folder for each test; SCRIPT is the script under test."""

    SCRIPT = None

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_script(self, *args):
        return subprocess.run([sys.executable, self.SCRIPT, "--root", self.root] + list(args), capture_output=True,
                              text=True, timeout=120)
