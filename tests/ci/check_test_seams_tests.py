#!/usr/bin/env python3
"""Tests of tests/ci/check_test_seams.py on a small source tree that git tracks, written here."""

import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_test_seams.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_test_seams  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

TREE = {
    "runtime/clock/clock.h": """
        namespace torvex {
        class Clock {
         public:
          static void SetNowForTest(long ms);
        };
        void SetTickSourceForTests(int (*source)());
        void SetQuietForTesting(bool on);
        void SetFolderForTest(const char* folder);
        }
    """,
    "runtime/clock/clock.cpp": """
        void Clock::SetNowForTest(long ms) { g_now = ms; }
        void SetTickSourceForTests(int (*source)()) { g_source = source; }
        void SetQuietForTesting(bool on) { g_quiet = on; }
        void SetFolderForTest(const char* folder) { g_folder = folder; }
    """,
    # The program installs the folder itself: no line needed.
    "tools/main.cpp": "int main() { SetFolderForTest(\"/opt\"); }\n",
    # Tests calling a setter do not install it in the program.
    "tests/clock_tests.cpp": "TEST(C, T) { Clock::SetNowForTest(5); SetQuietForTesting(true); }\n",
    # A header outside the four folders declares nothing the check looks at.
    "tests/helper.h": "void SetOtherForTest(int);\n",
    "plugin/hooks.h": "void SetFaultHook(int (*hook)());\n",
    "tests/test_seams.txt": ("# Test seams.\n"
                             "SetFaultHook: no fault: every call goes to the system\n"
                             "SetNowForTest: real time (steady_clock)\n"
                             "SetTickSourceForTests: the system's tick count\n"),
}


class TestSeams(TreeCase):
    SCRIPT = SCRIPT

    def write(self, files):
        write_tree(self.root, files)
        for args in (["init", "-q"], ["add", "-A"]):
            subprocess.run(["git", "-C", self.root] + args, check=True, capture_output=True)

    def test_a_tree_whose_test_only_setters_are_all_listed_passes(self):
        files = dict(TREE)
        files["tests/test_seams.txt"] += "SetQuietForTesting: off: the log is written\n"
        self.write(files)
        self.assertEqual(check_test_seams.problems(self.root), [])
        self.assertEqual(self.run_script().returncode, 0)

    def test_an_unlisted_and_a_stale_name_fail(self):
        files = dict(TREE)
        files["tests/test_seams.txt"] += "SetQuietForTesting:\nSetGoneForTest: the program's own folder\n"
        self.write(files)
        self.assertEqual(check_test_seams.problems(self.root), [
            "SetQuietForTesting: set by tests only; tests/test_seams.txt names no default the program uses for it",
            "tests/test_seams.txt:6: SetGoneForTest is declared nowhere any more",
        ])
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("SetQuietForTesting", result.stderr)
        self.assertIn("SetGoneForTest", result.stderr)

    def test_only_what_git_tracks_counts(self):
        files = dict(TREE)
        files["tests/test_seams.txt"] += "SetQuietForTesting: off: the log is written\n"
        self.write(files)
        # An untracked caller installs nothing; an untracked header declares nothing.
        write_tree(self.root, {"runtime/late.h": "void SetLateForTest(int);\n",
                               "runtime/late.cpp": "void Run() { SetLateForTest(1); }\n"})
        os.remove(os.path.join(self.root, "tools/main.cpp"))
        subprocess.run(["git", "-C", self.root, "rm", "-q", "--cached", "tools/main.cpp"], check=True)
        self.assertEqual(check_test_seams.problems(self.root), [
            "SetFolderForTest: set by tests only; tests/test_seams.txt names no default the program uses for it"])


if __name__ == "__main__":
    unittest.main()
