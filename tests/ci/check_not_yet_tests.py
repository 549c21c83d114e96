#!/usr/bin/env python3
"""Tests of .ci/check_not_yet.py on small document trees written here."""

import os
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "check_not_yet.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_not_yet  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

TREE = {
    "docs/scenario-commands.md": """
        # Scenario commands

        - Game2D (3): `g2d_run`, `rpg_new`,
          `tac_get`
        - Flow (1): `jump`
    """,
    "docs/script-objects.md": """
        # Script objects

        - `Scene3D` (2): `begin`,
          `setMaterialTexture`
    """,
    "README.md": """
        # Torvex
        ## What it does not do yet
        - Anime models (`velanime`) are not built; `Scene3D.begin` runs (`jump` too).
        ## Documents
        - The `rpg_` commands are not there yet: outside the list, not checked.
    """,
    "docs/capabilities.md": """
        # What runs
        `tac_get` is missing here, above the list.
        ## Not yet
        - Pictures on materials (`Scene3D.setMaterialTexture`) are built; `Scene3D.look` is not built.
    """,
}


class NotYet(TreeCase):
    SCRIPT = SCRIPT

    def test_lists_that_name_only_what_is_missing_pass(self):
        write_tree(self.root, TREE)
        self.assertEqual(check_not_yet.untrue_clauses(self.root), [])
        self.assertEqual(self.run_script().returncode, 0)

    def test_a_running_name_in_a_missing_clause_is_reported(self):
        cases = [
            ("README.md", "- The `rpg_` commands answer that their mode is not there yet.", "(rpg_)"),
            ("README.md", "- `tac_get` and `jump` are missing.", "(tac_get, jump)"),
            ("docs/capabilities.md", "- Pictures on materials (`Scene3D.setMaterialTexture`, not built).",
             "(Scene3D.setMaterialTexture)"),
            ("docs/capabilities.md", "- The lists are not yet chosen from; `g2d_run` answers.", None),
        ]
        for rel, line, expected in cases:
            with self.subTest(line=line):
                files = dict(TREE)
                heading = "## What it does not do yet" if rel == "README.md" else "## Not yet"
                files[rel] = "# Title\n" + heading + "\n" + line + "\n## Next\n"
                write_tree(self.root, files)
                problems = check_not_yet.untrue_clauses(self.root)
                if expected is None:
                    self.assertEqual(problems, [])
                    continue
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])
                self.assertTrue(problems[0].startswith(rel + ":"), problems)
        files = dict(TREE)
        files["README.md"] = "# Title\n"
        write_tree(self.root, files)
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("no part", result.stderr)


if __name__ == "__main__":
    unittest.main()
