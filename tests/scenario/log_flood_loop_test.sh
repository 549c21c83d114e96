#!/bin/sh
# Loops that log a changing line on every turn and never wait, run with
# diagnostics on: a variable counted up and tested, and the weeks of a sim
# whose file failed to load. For 10 s each, the debug log and the terminal
# output stay under 2 MB each; the program still ends with code 0 within 2 s
# of its own CPU time on SIGTERM and, for the first loop, on closing its
# window through openbox (Alt+F4 typed on the X server with xdotool). A
# system script that logs a megabyte a turn leaves the terminal under 2 MB
# too, its lines cut, and a script that makes a too deep value on every
# turn leaves the diagnostic log under 2 MB and ends on SIGTERM too. A loop of many commands, each
# logging under its own tags, leaves the terminal under 3 MiB in 10 s, with
# a line for what it left out.
# Usage: log_flood_loop_test.sh <torvex>   (under tests/xvfb_run.sh)
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
mkdir -p "$game/script/scenario"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
printf '*loop\naddvar n 1\nif n > -1 *loop\n' >"$game/script/scenario/count.txt"
printf 'sim_load sim/missing\n*week\nsim_week\nsim_if "week > 4" *end\njump *week\n*end\n' \
  >"$game/script/scenario/weeks.txt"
# Closing the window quits without the exit question.
printf '[Display]\nExitDialog=false\n' >"$game/config.ini"

# Starts scenario $2 (QT_QPA_PLATFORM $1), or the start-up script $startup
# when set, and waits until its line $3 shows, then lets it run $4 seconds.
start_loop() {
  if [ -n "${startup:-}" ]; then
    printf '%s' "$startup" >"$game/script/startup.txt"
  else
    printf 'Scenario.play("scenario/%s.txt")\n' "$2" >"$game/script/startup.txt"
  fi
  rm -f "$game/torvex_diag.log" "$game/torvex_debug.log" "$game/torvex_debug.old.log"
  start_game QT_QPA_PLATFORM="$1" "$game/torvex"
  i=0
  until grep -q "$3" "$work/out" 2>/dev/null; do
    i=$((i + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended before the loop ($2)"
    [ $i -gt 600 ] && { kill -KILL $pid; fail "the loop did not start ($2)"; }
    sleep 0.05
  done
  sleep "$4"
  kill -0 $pid 2>/dev/null || fail "the program ended inside the loop ($2)"
}

# The CPU time the program has taken so far, all its threads, in clock
# ticks; empty once it is gone.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null
}
ticks_per_s=$(getconf CLK_TCK)
# Asks the program to end (SIGTERM, or the command given), noting its CPU
# time then.
quit_loop() {
  quit_cpu=$(cpu_ticks)
  if [ $# -eq 0 ]; then kill -TERM $pid; else "$@"; fi
}
# Waits for the program to end with code 0, taking at most 2 s of its own
# CPU time after the quit: a loop that went on would take a core. The time
# is the work's, not the clock's, which a loaded machine stretches; a
# program that stops without ending is ended by its own shutdown watchdog,
# with a code of its own. Then the sizes, and the line that tells how many
# lines were left out.
end_within_2s() {
  used=0
  while kill -0 $pid 2>/dev/null; do
    now=$(cpu_ticks)
    [ -n "$now" ] && used=$((now - quit_cpu))
    [ $used -gt $((2 * ticks_per_s)) ] && { kill -KILL $pid; fail "$1: the program took over 2 s of CPU time to end"; }
    sleep 0.05
  done
  wait $pid
  code=$?
  pid=0
  [ "$code" = 0 ] || fail "$1: exit code $code"
}
expect_quick_end() {
  end_within_2s "$1"
  for f in "$work/out" "$game/torvex_debug.log"; do
    [ -f "$f" ] || fail "$1: no $(basename "$f")"
    size=$(stat -c %s "$f")
    [ "$size" -lt 2097152 ] || fail "$1: $(basename "$f") holds $size bytes"
    grep -q "$2" "$f" || fail "$1: $(basename "$f") lacks the loop's lines"
    grep -q '\[ログ\] .*行を省いた' "$f" || fail "$1: $(basename "$f") does not tell what it left out"
  done
  [ ! -f "$game/torvex_debug.old.log" ] || fail "$1: the debug log filled a whole file"
}

start_loop offscreen count '\[変数\] if n=' 10
quit_loop
expect_quick_end "count, SIGTERM" '\[変数\] addvar n='

start_loop offscreen weeks '先に sim_load' 10
quit_loop
expect_quick_end "weeks, SIGTERM" '先に sim_load'

startup='// @torvex
var s = "x".repeat(8192);
while (s.length < 1048576) s = s + s;
while (true) System.log(s);
'
start_loop offscreen long '\[Script\] xx' 3
startup=''
quit_loop
end_within_2s "long lines"
size=$(stat -c %s "$work/out")
[ "$size" -lt 2097152 ] || fail "long lines: the terminal took $size bytes"
grep -q 'バイトの行の先頭 1048576 バイトだけを書いた' "$work/out" || fail "long lines: no line is marked as cut"
grep -q '\[ログ\] \[Script\] の行が多すぎるので .*行を省いた' "$work/out" || fail "long lines: nothing tells what was left out"

# A value one level too deep, built on every turn: each turn writes the
# same diagnostic line; the diagnostic log stays under 2 MB and tells what
# it left out.
startup='// @torvex
var a = JSON.parse("[".repeat(1000) + "]".repeat(1000));
while (true) var b = [a];
'
start_loop offscreen deep 'Value nesting too deep' 5
startup=''
# The loop calls nothing, yet hears SIGTERM.
quit_loop
end_within_2s "deep values"
size=$(stat -c %s "$game/torvex_diag.log")
[ "$size" -lt 2097152 ] || fail "deep values: torvex_diag.log holds $size bytes"
grep -q '\] \[Script\] 実行時エラー: startup.txt 3 行目: Value nesting too deep' "$game/torvex_diag.log" ||
  fail "deep values: no diagnostic line"
grep -q '\] \[ログ\] \[Script\] の行が多すぎるので .*行を省いた' "$game/torvex_diag.log" ||
  fail "deep values: torvex_diag.log does not tell what it left out"

# Missing pictures and sounds with long names, shown in a loop: each command
# logs under tags of its own, every tag within its budget, together some
# 1 MB a second. The terminal as a whole takes its budget (2 MiB, then
# 16 KiB a second) and tells what it left out.
long=$(printf 'a_picture_whose_name_is_long_%.0s' 1 2 3 4 5 6)
{
  printf '*loop\n'
  printf 'bg 0 image/%s1 0 0\nsprite 1 image/%s2\nchara_show 1 image/%s3 center 0\n' "$long" "$long" "$long"
  printf 'eventcg image/%s4\nshowimage image/%s5\nfx_image f image/%s6\n' "$long" "$long" "$long"
  printf 'se sound/%s7\nbgm sound/%s8\nvoice sound/%s9\nmask_image 1 image/%s10\n' "$long" "$long" "$long" "$long"
  printf 'jump *loop\n'
} >"$game/script/scenario/pictures.txt"
start_loop offscreen pictures 'コマンド\[11\] jump' 10
quit_loop
end_within_2s "missing pictures"
size=$(stat -c %s "$work/out")
[ "$size" -lt 3145728 ] || fail "missing pictures: the terminal took $size bytes"
grep -q '^\[ログ\] 行が全体で多すぎるので [0-9]* 行（[0-9]* バイト）を省いた' "$work/out" ||
  fail "missing pictures: the terminal does not tell what it left out"

if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null && command -v xdotool >/dev/null; then
  start_openbox
  start_loop xcb count '\[変数\] if n=' 2
  wid=$(xdotool search --sync --onlyvisible --pid $pid 2>/dev/null | head -1)
  [ -n "$wid" ] || fail "no window of the program"
  # Alt+F4 through the keyboard, to the window manager (chained to the
  # activation it would go to the window itself until the program has taken
  # the focus it was given).
  xdotool windowactivate --sync "$wid"
  quit_loop xdotool key --clearmodifiers alt+F4
  expect_quick_end "count, window close" '\[変数\] addvar n='
else
  echo "no X display, openbox or xdotool: the window close is not tried"
fi
echo "OK"
