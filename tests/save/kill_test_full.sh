#!/bin/bash
# The full kill tests, run by hand: 200 kills each of a slot swap, a swap into
# an empty slot, a series push of three and a save-folder copy, first in the
# save library (save_kill_tests), then in the torvex program.
# Usage: tests/save/kill_test_full.sh [build folder] [kills]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
kills=${2:-200}
status=0
echo "== library, $kills kills each"
TORVEX_KILL_ROUNDS=$kills "$build/tests/save_kill_tests" --gtest_brief=1 || status=1
for kind in swap swap-empty series migrate; do
  echo "== program, $kind, $kills kills"
  start=$(date +%s)
  "$here/program_kill_test.sh" "$build/bin/torvex" "$kind" "$kills" || status=1
  echo "   $(($(date +%s) - start)) s"
done
exit $status
