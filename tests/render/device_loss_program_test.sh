#!/bin/sh
# The sample game on a real X display (xcb under a private Xvfb) loses its
# device on purpose (TORVEX_SIMULATE_DEVICE_LOST) at the title and in the
# story: it recovers, draws on, and quits with code 0 on SIGTERM, the
# motion library's GPU renderer released before the old device went.
# Usage: device_loss_program_test.sh <torvex>   (under tests/xvfb_run.sh)
set -u
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 0; }
sample="$(cd "$(dirname "$0")" && pwd)/../../examples/sample"
. "$(dirname "$0")/../tools/temp_game_home.sh"
cp -r "$sample/." "$game/"
export TORVEX_TEST_NO_ACTIVATE=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
# The run-time libraries go into the game's DLL folder, as a shipped game
# has them; the motion library's GPU renderer is what must let go in time.
mkdir -p "$game/DLL"
for lib in libvelmotion.so libvelaudio.so libtxmovie.so libveltheora.so; do
  [ -f "$(dirname "$exe")/$lib" ] && cp "$(dirname "$exe")/$lib" "$game/DLL/"
done
[ -f "$game/DLL/libvelmotion.so" ] || fail "no libvelmotion.so beside the program"

# Waits up to 60 s for a text in the output.
wait_text() {
  i=0
  until grep -q "$1" "$work/out" 2>/dev/null; do
    i=$((i + 1))
    kill -0 $pid 2>/dev/null || fail "the program ended before \"$1\" ($where)"
    [ $i -gt 1200 ] && fail "no \"$1\" within 60 s ($where)"
    sleep 0.05
  done
}

: >"$work/title_steps"
printf 'wait-log [Title] Show() 開始\nwait-frames 20\nclick 300 330\nwait-log ShowText 結果=成功、クリック待ち\n' \
  >"$work/story_steps"
for case in "title 2 title_steps" "story 5 story_steps"; do
  set -- $case
  where=$1
  start_game TORVEX_SIMULATE_DEVICE_LOST="$2" TORVEX_TEST_STEPS="$work/$3" "$game/torvex"
  wait_text 'デバイスロストを装う'
  wait_text 'Recover: full device reinitialize succeeded'
  # Frames after the recovery, then the quit.
  n=$(grep -c . "$work/out")
  sleep 1.5
  kill -0 $pid 2>/dev/null || fail "the program ended after the recovery ($where)"
  kill -TERM $pid
  i=0
  while kill -0 $pid 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 400 ] && { kill -KILL $pid; fail "the program did not quit ($where)"; }
    sleep 0.05
  done
  wait $pid
  code=$?
  pid=0
  [ "$code" = 0 ] || fail "exit code $code after the device loss ($where)"
  grep -q '\[Motion\] GPU renderer enabled' "$work/out" || fail "the motion library drew without the GPU ($where)"
  grep -q '\[Motion\] GPU renderer released before the device goes' "$work/out" ||
    fail "the motion renderer was not released through the listeners ($where)"
  [ "$n" -gt 0 ] || fail "no output ($where)"
done
echo "OK"
