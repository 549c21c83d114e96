#!/bin/sh
# A scenario whose label jumps to itself (no command ever waits) is stopped
# by SIGTERM and by closing its window: the program ends with code 0 within
# 2 s, and its output and diagnostic log stay under 1 MB. The window is
# closed through openbox with Alt+F4 typed on the X server (xdotool).
# Usage: label_loop_test.sh <torvex>   (under tests/xvfb_run.sh)
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
mkdir -p "$game/script/scenario"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
printf 'Scenario.play("scenario/loop.txt")\n' >"$game/script/startup.txt"
printf '*loop\njump *loop\n' >"$game/script/scenario/loop.txt"
# Closing the window quits without the exit question.
printf '[Display]\nExitDialog=false\n' >"$game/config.ini"

# Starts the loop (QT_QPA_PLATFORM given), waits until it spins for 1 s.
start_loop() {
  rm -f "$game/torvex_diag.log"
  start_game QT_QPA_PLATFORM="$1" "$game/torvex"
  i=0
  until grep -q 'コマンド\[1\] jump' "$work/out" 2>/dev/null; do
    i=$((i + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended before the loop ($1)"
    [ $i -gt 600 ] && { kill -KILL $pid; fail "the loop did not start ($1)"; }
    sleep 0.05
  done
  sleep 1
  kill -0 $pid 2>/dev/null || fail "the program ended inside the loop ($1)"
}

# Waits at most 2 s for the program to end with code 0; then the log sizes.
expect_quick_end() {
  i=0
  while kill -0 $pid 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 40 ] && { kill -KILL $pid; fail "$1: the program did not end within 2 s"; }
    sleep 0.05
  done
  wait $pid
  code=$?
  pid=0
  [ "$code" = 0 ] || fail "$1: exit code $code"
  for f in "$work/out" "$game/torvex_diag.log"; do
    [ -f "$f" ] || continue
    size=$(stat -c %s "$f")
    [ "$size" -lt 1048576 ] || fail "$1: $(basename "$f") holds $size bytes"
  done
  grep -q 'コマンド\[1\] jump .*回目' "$work/out" || fail "$1: the repeated command line is not counted"
}

start_loop offscreen
kill -TERM $pid
expect_quick_end "SIGTERM"

if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null && command -v xdotool >/dev/null; then
  start_openbox
  start_loop xcb
  wid=$(xdotool search --sync --onlyvisible --pid $pid 2>/dev/null | head -1)
  [ -n "$wid" ] || fail "no window of the program"
  # Alt+F4 through the keyboard, to the window manager (chained to the
  # activation it would go to the window itself until the program has taken
  # the focus it was given).
  xdotool windowactivate --sync "$wid"
  xdotool key --clearmodifiers alt+F4
  expect_quick_end "window close"
else
  echo "no X display, openbox or xdotool: the window close is not tried"
fi
echo "OK"
