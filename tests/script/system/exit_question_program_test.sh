#!/bin/sh
# System.exit at the end of a startup script, with the exit question on (the
# default): on a platform that shows no window the question is logged once
# and answered with its default (OK), so the program ends by itself; under X
# the question waits on the screen until the player answers it. With
# [Display] ExitDialog=false it ends without a question anywhere.
# Usage: exit_question_program_test.sh <torvex>
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
printf '// @torvex\nSystem.log("about to leave");\nSystem.exit();\n' >"$game/script/startup.txt"
line='終了確認: 本当に終了しますか？（画面が無いので出さず、既定の OK で答えます）'

for setting in default off; do
  if [ $setting = off ]; then printf '[Display]\nExitDialog=false\n' >"$game/config.ini"; else rm -f "$game/config.ini"; fi
  QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/out" 2>&1 &
  pid=$!
  wait_for $pid "offscreen, question $setting"
  [ "$code" = 0 ] || fail "exit code $code offscreen (question $setting)"
  grep -q '\[Script\] about to leave' "$work/out" || fail "the startup script did not run ($setting)"
  n=$(grep -c -F "$line" "$work/out")
  if [ $setting = default ]; then
    [ "$n" = 1 ] || fail "the unseen question was logged $n times"
  else
    [ "$n" = 0 ] || fail "a question was asked with ExitDialog=false"
  fi
done

# Under X the question is shown and the program waits for the answer.
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null || { echo "OK (no X display: the shown question not tried)"; exit 0; }
rm -f "$game/config.ini"
for with_wm in no yes; do
  [ $with_wm = yes ] && command -v openbox >/dev/null && start_openbox
  QT_QPA_PLATFORM=xcb "$game/torvex" >"$work/out" 2>&1 &
  pid=$!
  i=0
  until wid=$(xdotool search --onlyvisible --name '^終了確認$' 2>/dev/null | head -1) && [ -n "$wid" ]; do
    i=$((i + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended without showing the question (window manager: $with_wm)"
    [ $i -gt 300 ] && fail "no exit question on the screen (window manager: $with_wm)"
    sleep 0.1
  done
  sleep 1
  kill -0 $pid 2>/dev/null || fail "the program did not wait for the answer (window manager: $with_wm)"
  grep -q -F "$line" "$work/out" && fail "the shown question was answered as unseen"
  # Return presses the default button, OK.
  if [ $with_wm = yes ]; then
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
  else
    xdotool windowfocus --sync "$wid" key --clearmodifiers Return
  fi
  wait_for $pid "the answered question (window manager: $with_wm)"
  [ "$code" = 0 ] || fail "exit code $code after OK (window manager: $with_wm)"
done
echo OK
