#!/bin/sh
# The torvex program keeps what scripts store in the system save across a
# restart, in an empty temporary home: each start adds 1 to a configuration
# variable and sets a system flag above its limit, then quits through
# System.exit with its question turned off; the second start finds 1 and
# adds to it.
set -u
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game="$work/game"
mkdir -p "$game/script/system" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$exe" "$game/torvex"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" TORVEX_RUNMODE=1
fail() {
  echo "FAIL: $*"
  tail -30 "$work/out" 2>/dev/null
  exit 1
}

printf '// config\n' > "$game/script/system/Config.txt"
cat > "$game/script/startup.txt" <<'SCRIPT'
// @torvex
System.addVarInt("config.restartCount", 1);
// The arithmetic rows do not mark the configuration changed; a setVarInt
// that changes a value does.
System.setVarInt("config.marker", 0);
System.setVarInt("config.marker", 1);
System.setSystemFlag("demo.seen", 15);
// Quit without the exit question, which waits for a person.
System.setExitDialog(false);
System.exit();
SCRIPT

run() {
  timeout 60 "$game/torvex" >"$work/out" 2>&1 || fail "run $1: exit code $?"
}

# The plain-text save is UTF-16 with CR LF line ends.
has() { iconv -f UTF-16 -t UTF-8 "$save" | tr -d '\r' | grep -q -x "$1"; }

run 1
save=$(find "$work" -name systemdata.dat | head -1)
[ -n "$save" ] || fail "no systemdata.dat after the first run"
has 'config.restartCount=1' || fail "first run did not save the variable"
has 'sys.demo.seen=9' || fail "the flag was not clamped and saved"
run 2
has 'config.restartCount=2' || fail "the second run did not start from the saved value"
echo OK
