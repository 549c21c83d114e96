#!/bin/sh
# The torvex program keeps what scripts store in the system save across a
# restart, in an empty temporary home: each start adds 1 to a configuration
# variable and sets a system flag above its limit, then quits through
# System.exit with its question turned off; the second start finds 1 and
# adds to it.
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"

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
