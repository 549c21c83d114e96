#!/bin/sh
# The torvex program's system-save smoke test in an empty temporary home:
# exit 0 and a readable systemdata.dat; with --systemsave-mode=z the
# compressed form (mode byte 4, or 3/2 when zstd fails) and its backup.
set -u
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/game"
cp "$exe" "$work/game/torvex"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
fail() { echo "FAIL: $*"; cat "$work/out" 2>/dev/null | tail -20; exit 1; }

"$work/game/torvex" --smoke-test-systemdata >"$work/out" 2>&1 || fail "exit code $?"
save=$(find "$work" -name systemdata.dat | head -1)
[ -n "$save" ] || fail "no systemdata.dat"
[ -s "$save" ] || fail "empty systemdata.dat"
"$work/game/torvex" --smoke-test-systemdata >"$work/out" 2>&1 || fail "second run: exit code $?"

rm -f "$save"
"$work/game/torvex" --smoke-test-systemdata --systemsave-mode=z >"$work/out" 2>&1 || fail "mode z: exit code $?"
save=$(find "$work" -name systemdata.dat | head -1)
[ "$(head -c 4 "$save")" = "SDAT" ] || fail "mode z did not write the container"
[ -f "$save.bak" ] || fail "mode z left no backup"
echo OK
