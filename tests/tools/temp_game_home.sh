# Sourced by the program tests that start the torvex program ($1) in a game
# folder of their own ($game, with script/system/) under an empty temporary
# home ($work/home) and a private runtime folder; both go at exit. fail()
# prints its words and the end of $work/out, then ends the test.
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
