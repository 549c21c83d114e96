#!/bin/sh
# A game whose scripts are in data0.taf: the intact pack starts; a pack cut
# to half, cut to 100 bytes or with bytes 8-39 flipped ends start-up with
# code 2 and the start-up failure box naming the pack and torvex_debug.log,
# which holds the reason. Offscreen the box is only logged; under X it waits
# until the player presses Return.
# Usage: broken_pack_test.sh <torvex> <torvex_test_pack_cli>
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"
packer=$2
mkdir -p "$work/src"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$work/src/Config.txt"
printf '// @torvex\nSystem.log("started");\n' >"$work/src/startup.txt"
"$packer" "$work/intact.taf" "script/system/Config.txt=$work/src/Config.txt" \
  "script/startup.txt=$work/src/startup.txt" || fail "pack not written"
size=$(stat -c %s "$work/intact.taf")

cp "$work/intact.taf" "$game/data0.taf"
QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/out" 2>&1 &
pid=$!
i=0
until grep -q '\[Script\] started' "$work/out" 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 600 ] && { kill -KILL $pid; fail "the intact pack did not start"; }
  kill -0 $pid 2>/dev/null || fail "the intact pack ended the program"
  sleep 0.05
done
kill -TERM $pid
wait_for $pid "intact pack"

# The box under X waits for the player; openbox gives it the focus.
if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null && command -v xdotool >/dev/null; then
  start_openbox
fi
for damage in half short flipped; do
  cp "$work/intact.taf" "$game/data0.taf"
  case $damage in
  half) truncate -s $((size / 2)) "$game/data0.taf" ;;
  short) truncate -s 100 "$game/data0.taf" ;;
  flipped)
    # Every bit of bytes 8 to 39 inverted.
    dd if="$work/intact.taf" bs=1 skip=8 count=32 2>/dev/null | od -An -v -tu1 |
      LC_ALL=C awk '{ for (i = 1; i <= NF; i++) printf "%c", 255 - $i }' >"$work/flipped"
    dd if="$work/flipped" of="$game/data0.taf" bs=1 seek=8 conv=notrunc 2>/dev/null
    [ "$(stat -c %s "$game/data0.taf")" = "$size" ] || fail "flipped copy has the wrong size"
    cmp -s "$game/data0.taf" "$work/intact.taf" && fail "the flipped copy equals the pack"
    ;;
  esac
  QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/out" 2>&1 &
  pid=$!
  wait_for $pid "$damage pack offscreen"
  [ "$code" = 2 ] || fail "exit code $code with the $damage pack"
  grep -q '\[Dialog\] Torvex: .*data0\.taf' "$work/out" || fail "the failure box does not name the pack ($damage)"
  # The box names the log that holds the reason, and that log holds it.
  grep -q '詳しくはプログラムのフォルダの torvex_debug.log を見てください' "$work/out" ||
    fail "the failure box does not name torvex_debug.log ($damage)"
  grep -q '\] Config スクリプトを読めないので起動できません: .*data0\.taf' "$game/torvex_debug.log" ||
    fail "torvex_debug.log does not hold the reason ($damage)"
  if [ -n "${DISPLAY:-}" ] && [ -n "${wm:-}" ]; then
    QT_QPA_PLATFORM=xcb "$game/torvex" >"$work/out" 2>&1 &
    pid=$!
    i=0
    until wid=$(xdotool search --sync --onlyvisible --name '^Torvex$' 2>/dev/null | head -1) && [ -n "$wid" ]; do
      i=$((i + 1))
      kill -0 $pid 2>/dev/null || fail "the program ended without a box ($damage)"
      [ $i -gt 300 ] && { kill -KILL $pid; fail "no failure box on the screen ($damage)"; }
      sleep 0.1
    done
    kill -0 $pid 2>/dev/null || fail "the box did not wait ($damage)"
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_for $pid "$damage pack under X"
    [ "$code" = 2 ] || fail "exit code $code after the box ($damage)"
  fi
done
echo "OK"
