#!/bin/sh
# Scenario files past the limits and a run that ends in an exception.
# A 200 MiB scenario, written here, is refused unread with one line that
# names it as the script does (within a 6 GB address space, which reading it
# whole would pass), on the terminal and in torvex_debug.log, and no line
# calls it missing; outside debug mode the start fails saying why. A 4 MB
# one of more than 2,000,000 one-word commands
# is read but not run, with one line; the program goes on until SIGTERM
# ends it with code 0.
# A 16 MB scenario reached by a jump after the address space was limited to
# 40 MB above what the program then takes fails its reading with
# std::bad_alloc: the run stops there with one line naming the script's file
# and line, and the program goes on until SIGTERM ends it with code 0.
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

# Expects the program to go on after the line $1 (once in its output) and to
# end with code 0 on SIGTERM.
expect_refusal() {
  kill -0 $pid 2>/dev/null || fail "the program ended after the refusal"
  [ "$(grep -c "$1" "$work/out")" = 1 ] || fail "not one line '$1'"
  kill -TERM $pid
  end_within 30
  [ "$code" = 0 ] || fail "exit code $code after the refusal"
}

{ printf '*start\n'; yes 'wait(1)' | head -c 209715200; printf 'end\n'; } >"$big"
# The run loop starts once the start-up script's play has answered.
start 6000000 '\[Startup\] RunLoop'
refusal='大きすぎるので読みません（209715211 バイト、16777216 バイトまで）: scenario/big.txt$'
expect_refusal "$refusal"
# The debug log tells the refusal too, naming the file as the script wrote
# it; neither log calls the file missing.
grep -q "$refusal" "$game/torvex_debug.log" || fail "torvex_debug.log does not tell the refusal"
! grep -q 'ファイルが見つかりません' "$work/out" "$game/torvex_debug.log" || fail "the refused file is called missing"
# Outside debug mode the refused first scenario fails the start with its
# reason.
env -u TORVEX_RUNMODE "$game/torvex" >"$work/out" 2>&1
code=$?
[ "$code" = 1 ] || fail "exit code $code for a first scenario too large outside debug mode"
grep -qx 'torvex: 最初のシナリオが大きすぎるので起動できません: scenario/big.txt' "$work/out" ||
  fail "the start's failure does not say the first scenario is too large"

yes a | head -n 2000001 >"$big"
start "" 'Execute done'
expect_refusal '文と引数が合わせて 2000000 より多いので実行しない'
grep -q 'Too many statements and arguments (at most 2000000)' "$work/out" || fail "the run's error does not say why"

printf 'wait(1500)\njumpfile scenario/big.txt\n' >"$game/script/scenario/wait.txt"
printf 'Scenario.play("scenario/wait.txt")\n' >"$game/script/startup.txt"
yes '「これは普通の長さの台詞です。物語の一行として読まれます」' | head -c 16000000 >"$big"
start "" 'コマンド\[0\] wait'
kill -0 $pid 2>/dev/null || fail "the program ended before the jump"
size=$(awk '/^VmSize/ {print $2}' /proc/$pid/status)
prlimit --pid $pid --as=$(((size + 40000) * 1024)) || fail "prlimit"
# The run that ran out of memory stops with its line, and the program goes on
# until SIGTERM ends it as usual.
i=0
until grep -q 'startup.txt 1 行目: std::bad_alloc' "$work/out" 2>/dev/null; do
  kill -0 $pid 2>/dev/null || break
  i=$((i + 1))
  [ $i -gt 1200 ] && fail "the reading did not run out of memory within 60 s"
  sleep 0.05
done
expect_refusal 'startup.txt 1 行目: std::bad_alloc（スクリプトはここで止まりました）'
echo "OK"
