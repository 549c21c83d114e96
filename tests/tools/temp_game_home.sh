# Sourced by the program tests that start the torvex program ($1) in a game
# folder of their own ($game, with script/system/) under an empty temporary
# home ($work/home) and a private runtime folder; both go at exit. fail()
# prints its words and the end of $work/out, then ends the test; start_game
# starts a run in the background;
# wait_line waits for a line of the run; wait_window for a window of it on
# the X display; end_within waits for its end; wait_for waits for another
# program to end;
# start_openbox starts openbox on $DISPLAY ($wm) and waits until it runs. A
# program left in $pid and openbox are stopped at exit.
exe="$1"
work=$(mktemp -d)
trap '[ -n "${wm:-}" ] && kill "$wm" 2>/dev/null; [ "${pid:-0}" -gt 0 ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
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
# Starts the command (words NAME=value first set its environment) in the
# background with its output in $work/out, and leaves its id in $pid. The
# file is emptied here: the new process opens it only once it runs, and
# until then a wait for one of its lines would find the run before's.
start_game() {
  : >"$work/out"
  env "$@" >>"$work/out" 2>&1 &
  pid=$!
}
# Waits at most $2 seconds until $work/out holds a line that matches $1
# (grep); fails when the program ends first.
wait_line() {
  tries=0
  until grep -q "$1" "$work/out" 2>/dev/null; do
    tries=$((tries + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended before a line with $1"
    [ $tries -gt $(($2 * 20)) ] && fail "no line with $1 in $2 s"
    sleep 0.05
  done
}
# Waits at most $2 seconds until a window named $1 (a regular expression)
# shows on $DISPLAY, and leaves its id in $wid; fails when the program ends
# first.
wait_window() {
  tries=0
  until wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$wid" ]; do
    tries=$((tries + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended without a window $1"
    [ $tries -gt $(($2 * 10)) ] && fail "no window $1 in $2 s"
    sleep 0.1
  done
}
# Waits at most $1 seconds for the program to end and leaves its exit code
# in $code.
end_within() {
  tries=0
  while kill -0 $pid 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -gt $(($1 * 20)) ] && fail "the program did not end within $1 s"
    sleep 0.05
  done
  wait $pid
  code=$?
  pid=0
}
start_openbox() {
  openbox >"$work/openbox.out" 2>&1 &
  wm=$!
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && fail "openbox did not start"
    sleep 0.05
  done
}
# Waits up to 30 s for the program (argument 1) to end; its code in $code.
wait_for() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && { kill -KILL "$1"; fail "$2: the program did not end"; }
    sleep 0.05
  done
  wait "$1"
  code=$?
  pid=0
}
