#!/bin/sh
# Scenario files past the size limit and a run that ends in an exception.
# A 200 MiB scenario, written here, is refused unread with one line that
# names it (within a 6 GB address space, which reading it whole would
# pass), and the program goes on until SIGTERM ends it with code 0. A
# 16 MiB scenario of dense calls, run with its address space limited to
# 300 MB above what the program takes with a small one, fails its parse with
# std::bad_alloc: the program tears its window, render core and window
# system down in order and ends with code 1, not a signal.
# Usage: huge_scenario_test.sh <torvex>
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
mkdir -p "$game/script/scenario"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
printf 'Scenario.play("scenario/big.txt")\n' >"$game/script/startup.txt"
printf '[Display]\nExitDialog=false\n' >"$game/config.ini"
big="$game/script/scenario/big.txt"

# Starts the program with the address space limited to $1 kB (unlimited
# when empty); waits until its output holds $2, or it ends.
start() {
  (
    [ -n "$1" ] && ulimit -v "$1"
    exec "$game/torvex" >"$work/out" 2>&1
  ) &
  pid=$!
  i=0
  until grep -q "$2" "$work/out" 2>/dev/null; do
    kill -0 $pid 2>/dev/null || return 0
    i=$((i + 1))
    [ $i -gt 1200 ] && fail "no '$2' within 60 s"
    sleep 0.05
  done
}

# Waits at most 30 s for the program to end; sets $code.
wait_end() {
  i=0
  while kill -0 $pid 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && fail "the program did not end within 30 s"
    sleep 0.05
  done
  wait $pid
  code=$?
  pid=0
}

{ printf '*start\n'; yes 'wait(1)' | head -c 209715200; printf 'end\n'; } >"$big"
start 6000000 'Scenario.play エラー'
kill -0 $pid 2>/dev/null || fail "the program ended after the refusal"
grep -q '大きすぎるので読みません（209715211 バイト、16777216 バイトまで）: .*big.txt' "$work/out" ||
  fail "no line names the refused file"
[ "$(grep -c '大きすぎるので読みません' "$work/out")" = 1 ] || fail "the refusal is written more than once"
kill -TERM $pid
wait_end
[ "$code" = 0 ] || fail "exit code $code after the refusal"

printf '*start\nwait(1)\nend\n' >"$big"
start "" 'ラベルテーブル'
sleep 1
small=$(awk '/^VmPeak/ {print $2}' /proc/$pid/status)
[ -n "$small" ] || fail "the small scenario ended the program"
kill -TERM $pid
wait_end

line="a($(yes 1 | head -n 200 | paste -sd, -))"
yes "$line" | head -c 16777000 >"$big"
start $((small + 300000)) 'ラベルテーブル'
wait_end
grep -q 'unexpected failure: std::bad_alloc' "$work/out" || fail "the parse did not run out of memory (code $code)"
[ "$code" = 1 ] || fail "exit code $code after the exception"
grep -q '例外で終わります' "$work/out" || fail "no orderly shutdown"
echo "OK"
