#!/bin/sh
# A 1 MiB HUD text in the RPG mode while the gold message shows (a modal 2D
# run that waits for a click): the program's resident memory, sampled every
# half second, stays within 50 MB of its peak with a two-letter text, for
# 30 s with the text as a free HUD text and for 10 s with it as a HUD row.
# Usage: hud_text_memory_test.sh <torvex> <sample game folder>
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
rm -rf "$game"
cp -r "$2" "$game"
cp "$exe" "$game/torvex"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '[Display]\nExitDialog=false\n' >"$game/config.ini"

# Runs the game with a text of $1 letters shown by $2 for $3 s; sets $peak
# (kB) to the largest resident size seen after the 2D game began.
peak_of() {
  cat >"$game/script/startup.txt" <<END
// @torvex
var H = "ab";
while (H.length < $1) { H = H + H; }
Game2D.begin(640, 360, 60, "rpg");
$2
Rpg.addGold(100, 1);
END
  start_game "$game/torvex"
  i=0
  until grep -q '\[Game2D\] 2D のモードの種類: RPG' "$work/out" 2>/dev/null; do
    i=$((i + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended before the 2D game ($2)"
    [ $i -gt 600 ] && fail "the 2D game did not begin ($2)"
    sleep 0.05
  done
  peak=0
  i=0
  while [ $i -lt $(($3 * 2)) ]; do
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null)
    [ -n "$rss" ] || fail "the program ended while the message showed ($2)"
    [ "$rss" -gt "$peak" ] && peak=$rss
    # Far over any bound: no need to wait for the rest.
    [ "$rss" -gt 4000000 ] && break
    i=$((i + 1))
    sleep 0.5
  done
  grep -q '\[Game2D\] run の終わり' "$work/out" && fail "the message did not stay up ($2)"
  kill -TERM $pid
  wait $pid
  pid=0
}

peak_of 2 'Game2D.setHudText(H, H, H);' 10
normal=$peak
echo "normal peak ${normal} kB"
for shown in 'Game2D.setHudText(H, H, H);:30' 'Game2D.setHud(H, H);:10'; do
  peak_of 1048576 "${shown%:*}" "${shown##*:}"
  echo "${shown%:*} peak ${peak} kB"
  [ "$peak" -lt $((normal + 51200)) ] || fail "${shown%:*}: peak ${peak} kB against ${normal} kB"
done
echo "OK"
