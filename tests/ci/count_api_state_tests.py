#!/usr/bin/env python3
"""Tests of .ci/count_api_state.py on small source trees written here."""

import os
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "count_api_state.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import count_api_state  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

TREE = {
    "runtime/api/host/a.cpp": """
        namespace torvex {
        namespace {
        static int g_file_scope = 0;  // not in a function
        static int Helper() { return 1; }
        struct Table {
          static int Count();
          static Table& Shared();
        };
        }  // namespace

        Table& Table::Shared() {
          static Table shared;  // counted
          return shared;
        }

        int Read() {
          static const int kLimit = 3;
          static constexpr int kOther = 4;
          static std::function<bool(const std::string&, int*)> hook;  // counted
          // static int commented_out;
          const char* text = "static int in_a_string;";
          if (kLimit > 0) {
            static thread_local std::vector<int> seen;  // counted
          }
          auto lambda = [] { static bool once = false; return once; };  // counted
          return kLimit + kOther;
        }
        void SetHookForTest(std::function<void()> hook);
        }  // namespace torvex
    """,
    "runtime/api/dispatch/b.h": """
        void ResetForTesting();
        void SetHookForTest(std::function<void()> hook);
        inline int Tally() { static int n = 0; return ++n; }  // counted
    """,
    "runtime/text/c.cpp": """
        int Outside() { static int n = 0; return n; }
        void OutsideForTest();
    """,
}


class CountApiState(TreeCase):
    SCRIPT = SCRIPT

    def test_counts_mutable_function_statics_and_test_only_names_of_runtime_api(self):
        write_tree(self.root, TREE)
        statics, names = count_api_state.count(self.root)
        self.assertEqual(statics, [("runtime/api/dispatch/b.h", 4), ("runtime/api/host/a.cpp", 13),
                                   ("runtime/api/host/a.cpp", 20), ("runtime/api/host/a.cpp", 24),
                                   ("runtime/api/host/a.cpp", 26)])
        self.assertEqual(sorted(names), ["ResetForTesting", "SetHookForTest"])
        self.assertEqual(names["SetHookForTest"], {"runtime/api/host/a.cpp", "runtime/api/dispatch/b.h"})

    def test_fails_above_either_ceiling(self):
        write_tree(self.root, TREE)
        cases = [((), 0), (("--max-statics", "4"), 1), (("--max-test-names", "1"), 1),
                 (("--max-statics", "5", "--max-test-names", "2"), 0)]
        for args, code in cases:
            with self.subTest(args=args):
                result = self.run_script(*args)
                self.assertEqual(result.returncode, code, result.stdout)
        listed = self.run_script("--list").stdout
        self.assertIn("static runtime/api/host/a.cpp:20", listed)
        self.assertIn("name SetHookForTest: runtime/api/dispatch/b.h, runtime/api/host/a.cpp", listed)


if __name__ == "__main__":
    unittest.main()
