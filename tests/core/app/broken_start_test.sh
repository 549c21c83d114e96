#!/bin/sh
# A player's run (no diagnostics) of a game that cannot start: a start-up
# script that does not parse, a start-up script whose first scenario is
# missing, and no start-up script at all. Each ends with code 1 and one
# line on the terminal, "torvex: <reason>" with the file; torvex_debug.log
# holds the reason; under X the failure box shows and waits until the
# player presses Return (openbox gives it the focus).
# Usage: broken_start_test.sh <torvex>   (under tests/xvfb_run.sh)
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"
unset TORVEX_RUNMODE
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
mkdir -p "$game/script/scenario"
printf '// config\n' >"$game/script/system/Config.txt"
if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null && command -v xdotool >/dev/null; then
  start_openbox
fi

# Lays out case $1; the reason the terminal and the log give in $reason.
lay_out() {
  rm -f "$game/script/startup.txt" "$game"/*.log
  case $1 in
  syntax)
    printf '// @torvex\nvar a = 1;\nvar b = (;\n' >"$game/script/startup.txt"
    reason='起動スクリプトに構文エラーがあるので起動できません: startup.txt 3 行目: Unexpected token: ;'
    ;;
  scenario)
    printf 'Scenario.play("scenario/main.txt")\n' >"$game/script/startup.txt"
    reason='最初のシナリオが無いので起動できません: scenario/main.txt'
    ;;
  missing) reason='起動スクリプトが無いので起動できません: script/startup.txt' ;;
  esac
}

for case in syntax scenario missing; do
  lay_out $case
  start_game QT_QPA_PLATFORM=offscreen "$game/torvex"
  end_within 30
  [ "$code" = 1 ] || fail "$case: exit code $code"
  [ "$(cat "$work/out")" = "torvex: $reason" ] || fail "$case: the terminal does not hold the one line 'torvex: $reason'"
  grep -q "^\[[0-9:]*\] $reason\$" "$game/torvex_debug.log" 2>/dev/null || fail "$case: torvex_debug.log lacks the reason"
  if [ -n "${wm:-}" ]; then
    lay_out $case
    start_game QT_QPA_PLATFORM=xcb "$game/torvex"
    wait_window '^Torvex$' 30
    kill -0 $pid 2>/dev/null || fail "$case: the box did not wait"
    # Return until the box takes it (it may not have the focus yet).
    tries=0
    while xdotool search --onlyvisible --name '^Torvex$' >/dev/null 2>&1; do
      tries=$((tries + 1))
      [ $tries -gt 300 ] && fail "$case: the box did not take Return"
      xdotool windowactivate "$wid" 2>/dev/null
      xdotool key --clearmodifiers Return
      sleep 0.1
    done
    end_within 30
    [ "$code" = 1 ] || fail "$case: exit code $code after the box"
  fi
done
echo "OK"
