#!/usr/bin/env python3
"""Tests of .ci/keep_failed_run.py on small clones of a failed CI run written here."""

import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "keep_failed_run.py")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tree_case import TreeCase, write_tree  # noqa: E402


def ctest_part(index, name, lines, passed):
    """One program's part of a LastTest.log as CTest writes it."""
    rule = "-" * 58
    return "\n".join([f"{index}/9 Testing: {name}", f"{index}/9 Test: {name}", f'Command: "/c/{name}"',
                      "Directory: /c", f'"{name}" start time: Dec 30 20:54 UTC', "Output:", rule] + lines +
                     ["<end of output>", "Test time =   1.00 sec", rule,
                      "Test Passed." if passed else "Test Failed.", f'"{name}" end time: Dec 30 20:54 UTC',
                      rule, ""])


class KeepFailedRun(TreeCase):
    def keep(self):
        clone = os.path.join(self.root, "clone")
        dest = os.path.join(self.root, "kept")
        result = subprocess.run([sys.executable, SCRIPT, "--clone", clone, "--log", os.path.join(self.root, "ci.log"),
                                 "--dest", dest], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dest, result.stdout

    def test_each_failed_program_is_kept_with_its_last_lines_and_the_logs(self):
        long_output = [f"line {n}" for n in range(1, 61)]
        write_tree(self.root, {
            "ci.log": "Step test build: 10 s wall\nThe following tests FAILED:\n\t3 - render_tests (SEGFAULT)\n",
            # The test command ran the failing program twice; another passed.
            "clone/build/Testing/Temporary/LastTest.log": "Start testing\n" +
                ctest_part(2, "core_tests", ["[  PASSED  ] 1 test."], True) +
                ctest_part(3, "render_tests", long_output, False) +
                ctest_part(3, "render_tests", ["second try", "Segmentation fault"], False),
            "clone/build/Testing/Temporary/LastTestsFailed.log": "3:render_tests\n",
            "clone/build/test-results/render_tests.xml": "<testsuites/>\n",
            "clone/build-fuzz/Testing/Temporary/LastTest.log":
                ctest_part(7, "scene3d_renderer_tests", ["ReadOutputForTest answered false", "SUMMARY: UBSan"], False),
            "clone/build-fuzz/Testing/Temporary/LastTestsFailed.log": "7:scene3d_renderer_tests\n",
            "clone/src/main.cpp": "int main() {}\n",
        })
        dest, out = self.keep()
        with open(os.path.join(dest, "failed.txt"), encoding="utf-8") as f:
            failed = f.read()
        self.assertIn("== render_tests (in build) failed", failed)
        self.assertIn("== scene3d_renderer_tests (in build-fuzz) failed", failed)
        self.assertNotIn("core_tests", failed, "a program that passed")
        self.assertIn("-- attempt 2\nsecond try\nSegmentation fault", failed)
        self.assertIn("line 21\n", failed)
        self.assertIn("line 60\n", failed)
        self.assertNotIn("line 20\n", failed, "only the last 40 lines")
        self.assertIn("SUMMARY: UBSan", failed)
        for kept in ("ci.log", "build/LastTest.log", "build/LastTestsFailed.log", "build/test-results/render_tests.xml", "build-fuzz/LastTest.log"):
            self.assertTrue(os.path.isfile(os.path.join(dest, kept)), kept)
        self.assertFalse(os.path.exists(os.path.join(dest, "src")), "the sources stay out")
        self.assertIn(failed, out)
        self.assertIn(f"kept in {dest}", out)

    def test_a_run_that_failed_before_any_program_keeps_the_ci_output(self):
        write_tree(self.root, {
            "ci.log": "".join(f"step {n}\n" for n in range(100)) + "FAILED: runtime/render/x.cpp.o\nerror: no\n",
            "clone/src/main.cpp": "int main() {}\n",
        })
        dest, out = self.keep()
        with open(os.path.join(dest, "failed.txt"), encoding="utf-8") as f:
            failed = f.read()
        self.assertTrue(failed.startswith("No test program failed"))
        self.assertIn("FAILED: runtime/render/x.cpp.o\nerror: no\n", failed)
        self.assertNotIn("step 50\n", failed)
        self.assertTrue(os.path.isfile(os.path.join(dest, "ci.log")))


if __name__ == "__main__":
    unittest.main()
