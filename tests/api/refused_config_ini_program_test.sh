#!/bin/sh
# The script's config.ini calls on a config.ini the game refuses (six NUL
# bytes in a value: not text) and on the same file without them. Refused,
# the file is not in use: System.ifIniBool and System.switchIni take their
# defaults, System.setIniBool fails, System.setStartupDialog and
# Window.applyScreenMode write nothing into it, so it stays byte for byte,
# its [Debug] AllowExecute allows no program, and each call logs a line. Taken, the same calls read it and write into it.
# Usage: refused_config_ini_program_test.sh <torvex>
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
printf '// config\n' >"$game/script/system/Config.txt"
cat >"$game/script/startup.txt" <<'EOF'
// @torvex
System.ifIniBool("Game", "Flag", false, 'System.log("ifIniBool took 1");', 'System.log("ifIniBool took 0");');
System.switchIni("Game", "Mode", 0, 'System.log("switchIni took 0");', 'System.log("switchIni took 1");');
System.setIniBool("Game", "Written", true);
System.setStartupDialog(false);
Window.applyScreenMode("Window");
System.execute("torvex-no-such-program");
System.log("calls done");
System.exit();
EOF

# The config.ini of a case: its Title holds six NUL bytes when refused.
write_ini() {
  printf '[Window]\r\nTitle=Sample' >"$game/config.ini"
  [ "$1" = refused ] && head -c 6 /dev/zero >>"$game/config.ini"
  printf '\r\n[Game]\r\nFlag=1\r\nMode=1\r\n[Debug]\r\nAllowExecute=1\r\n' >>"$game/config.ini"
}
for case in refused taken; do
  # A first start each: a later one keeps the player's saved choices, and
  # the start-up script's writes are not made.
  find "$work" -name systemdata.dat -delete
  write_ini $case
  cp "$game/config.ini" "$work/config.before"
  QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/out" 2>&1 &
  pid=$!
  wait_for $pid "$case"
  [ "$code" = 0 ] || fail "exit code $code ($case)"
  grep -q '\[Script\] calls done' "$work/out" || fail "the start-up script did not run ($case)"
  if [ $case = refused ]; then
    # What each call says: the line of the refused file, and how it went.
    for expected in '[Script] ifIniBool took 0' '[Script] switchIni took 0' \
      '[TScript] 実行失敗: System.setIniBool: [Line 4] System.setIniBool(Game,Written) -> failed' \
      "[config.ini] System.ifIniBool: $game/config.ini を使いません（テキストではありません" \
      "[config.ini] System.switchIni: $game/config.ini を使いません（テキストではありません" \
      "[config.ini] System.setIniBool: $game/config.ini を使いません（テキストではありません" \
      "[config.ini] System.setStartupDialog: $game/config.ini を使いません（テキストではありません" \
      "[config.ini] Window.applyScreenMode: $game/config.ini を使いません（テキストではありません" \
      "[config.ini] System.execute: $game/config.ini を使いません（テキストではありません" \
      '[System] System.execute を断りました'; do
      grep -q -F "$expected" "$work/out" || fail "no line: $expected"
    done
    cmp -s "$game/config.ini" "$work/config.before" || fail "the refused config.ini was written into"
  else
    grep -q '\[Script\] ifIniBool took 1' "$work/out" || fail "ifIniBool did not read the file"
    grep -q '\[Script\] switchIni took 1' "$work/out" || fail "switchIni did not read the file"
    grep -q -F '[config.ini] System.' "$work/out" && fail "a file in use was logged as refused"
    grep -q -F '実行失敗: System.setIniBool' "$work/out" && fail "setIniBool failed on a file in use"
    grep -q -F 'System.execute を断りました' "$work/out" && fail "AllowExecute of a file in use was not taken"
    for written in 'Written=1' 'StartupDialog=OFF' 'ScreenMode=FALSE'; do
      grep -q -F "$written" "$game/config.ini" || fail "config.ini in use does not hold $written"
    done
  fi
done
echo OK
