#!/bin/sh
# A start-up script that shows a notice of 60,000 characters on one line
# (under the notices' cap): the first frame is drawn while a generous wait
# runs (the card's cut once measured the whole text again for every
# character it dropped, and no frame came at all), and SIGTERM then ends
# the program with code 0 within 2 s.
# Usage: long_notice_program_test.sh <torvex>
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
{
  printf '// @torvex\nSystem.notify("'
  head -c 60000 /dev/zero | tr '\0' 'a'
  printf '");\nSystem.log("notice asked");\n'
} >"$game/script/startup.txt"

start_game QT_QPA_PLATFORM=offscreen "$game/torvex"
# 60 s: far above a loaded machine's first frame, far below no frame at all.
wait_line '描画 1 回目' 60
grep -q '^\[Script\] notice asked' "$work/out" || fail "the frame came before the notice was asked for"
kill -TERM $pid
end_within 2
[ "$code" = 0 ] || fail "exit code $code"
echo "OK"
