#!/usr/bin/env python3
"""Tests of tests/ci/check_value_use.py that need no compiler: how it sorts uses into hits, and that the script
reference says of every kept value's method that the value changes nothing. (`check_value_use.py --self-test`,
run by `setup.sh checks`, parses its fixture with libclang.)"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_value_use as cvu  # noqa: E402

ROOT = os.path.realpath(os.path.join(HERE, "..", ".."))


def decl(name, file="runtime/a.h", const=False, record=None, value_init=False):
    return {"name": name, "file": file, "line": 1, "const": const, "union": False, "record": record,
            "value_init": value_init, "type": "int"}


class HitsTest(unittest.TestCase):
    def hits(self, decls, events, raw=None):
        return [(name, kind) for _, _, name, kind in cvu.hits(decls, set(events), set(), raw or {}, ROOT)]

    def test_cases(self):
        getter = "runtime/api/dispatch/api_x.cpp"
        query = "runtime/script/engine_queries_x.cpp"
        actor = "runtime/text/x.cpp"
        cases = [
            # (what, uses, expected hits)
            ("read where it acts and assigned", [("r", actor), ("w", getter)], []),
            ("read only into a script call's answer", [("ra", getter), ("w", getter)], ["a"]),
            ("read by a dispatcher's method to act", [("r", getter), ("w", getter)], []),
            ("read only by an expression query", [("r", query), ("w", getter)], ["a"]),
            ("handed by reference inside a getter only", [("rw", getter)], ["a"]),
            ("handed by reference where it acts", [("rw", actor)], []),
            ("a hook a getter's file runs", [("c", getter), ("w", actor)], []),
            ("never read", [("w", actor)], ["a"]),
            ("read, never assigned", [("r", actor)], ["b"]),
            ("read, given by an aggregate or a constructor's value", [("r", actor), ("i", actor)], []),
        ]
        for what, uses, expected in cases:
            with self.subTest(what):
                decls = {"k": decl("S::v")}
                events = [("k", kind, f, 3) for kind, f in uses]
                self.assertEqual(self.hits(decls, events), [("S::v", e) for e in expected])

    def test_constants_and_raw_bytes(self):
        decls = {"c": decl("kLimit", const=True), "f": decl("V::x", record="runtime/a.h:1:8"),
                 "g": decl("g_cache", value_init=True)}
        events = [("c", "r", "runtime/b.cpp", 2), ("f", "w", "runtime/b.cpp", 4), ("g", "r", "runtime/b.cpp", 5)]
        # A constant and a computed static are not expected to be assigned; a field read as raw bytes is read.
        self.assertEqual(self.hits(decls, events, {"runtime/a.h:1:8": {"r"}}), [])
        self.assertEqual(self.hits(decls, events), [("V::x", "a")])

    def test_getters_own_tables_are_read(self):
        decls = {"t": decl("kMethods", file="runtime/api/dispatch/api_x.cpp", const=True),
                 "e": decl("QueryEntry::fn", file="runtime/script/engine_queries.h")}
        events = [("t", "r", "runtime/api/dispatch/api_x.cpp", 9), ("e", "r", "runtime/script/engine_queries.cpp", 9),
                  ("e", "i", "runtime/script/engine_queries.cpp", 3)]
        self.assertEqual(self.hits(decls, events), [])


class ReachTest(unittest.TestCase):
    def test_a_use_counts_where_the_programs_reach(self):
        graph = cvu.Graph()
        graph.add({"main": ("runtime/app/main.cpp", 1), "Run": ("runtime/a.cpp", 1),
                   "Accessor": ("runtime/a.cpp", 2), "TestOnly": ("runtime/a.cpp", 3),
                   "Query": ("runtime/script/engine_queries.cpp", 1)},
                  [("main", "Run", "a"), ("", "Query", "g"), ("Query", "Accessor", "g")], [], ["main"])
        actor = "runtime/a.cpp"
        cases = [
            ("read and written where the program runs", [("r", "Run"), ("w", "Run")], []),
            ("read only in a function only tests call", [("r", "TestOnly"), ("w", "Run")], ["a"]),
            ("read only in an accessor a query alone calls", [("r", "Accessor"), ("w", "Run")], ["a"]),
            ("written only in a function only tests call", [("r", "Run"), ("w", "TestOnly")], ["b"]),
            ("written by an initialiser outside any function", [("r", "Run"), ("w", "")], []),
        ]
        for what, uses, expected in cases:
            with self.subTest(what):
                decls = {"k": decl("S::v")}
                events = {("k", kind, actor, 3, fn) for kind, fn in uses}
                found = cvu.hits(decls, events, set(), {}, ROOT, graph)
                self.assertEqual([(name, kind) for _, _, name, kind in found], [("S::v", e) for e in expected])
        self.assertEqual([(name, how) for _, _, name, how in graph.unreached()],
                         [("Accessor", "answers only"), ("TestOnly", "unreached"), ("Query", "answers only")])


class KeptRowsTest(unittest.TestCase):
    def test_the_reference_says_a_kept_value_changes_nothing(self):
        self.assertEqual(cvu.kept_rows_not_saying_so(ROOT), [])

    def test_every_kept_method_has_a_row(self):
        methods = [m for _, m in cvu.KEPT.values() if m]
        self.assertIn("MenuBar.setHotZoneHeight", methods)
        self.assertIn("Backlog.setLabelColor", methods)


if __name__ == "__main__":
    unittest.main()
