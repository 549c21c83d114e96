#!/bin/bash
# Kills the torvex program at random moments while it swaps two save slots,
# swaps a save into an empty slot, pushes quick saves into a series of three,
# copies its save folder into a new place (its Config script moves the
# saves into the roaming folder) or restores one of two save backups over
# the other, then starts it again. After
# every kill each save is whole and where it was before or where the
# operation puts it; after the restart the program loads every save and no
# temporary file of ours is left in the save folder.
# Usage: program_kill_test.sh <torvex> <swap|swap-empty|series|migrate|restore> [kills]
set -u
program=$1
kind=$2
kills=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
sample="$here/../../examples/sample"
work=$(mktemp -d)
trap '[ "${pid:-0}" -gt 0 ] && kill -9 "$pid" 2>/dev/null; [ -n "${TORVEX_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run" "$work/game/script"
chmod 700 "$work/run"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
export TORVEX_RUNMODE=1 TORVEX_TEST_NO_ACTIVATE=1
game="$work/game"

fail() {
  echo "FAIL ($kind, kill $round): $*"
  tail -15 "$work/out" 2>/dev/null
  exit 1
}

# Runs the program to the end of its steps file (argument 1); 60 s at most.
run_to_end() {
  TORVEX_TEST_STEPS="$1" timeout 60 "$game/torvex" >"$work/out" 2>&1 || fail "run ended with $?"
}

# Starts the program with the steps file (argument 1), waits for a debug line
# (argument 2), then kills it after a random pause of up to argument 3 ms.
run_and_kill() {
  # Emptied first: the program opens the file only once it runs, and until
  # then the wait below would find the run before's lines.
  : >"$work/out"
  TORVEX_TEST_STEPS="$1" "$game/torvex" >>"$work/out" 2>&1 &
  pid=$!
  local tries=0
  until grep -q "$2" "$work/out" 2>/dev/null; do
    tries=$((tries + 1))
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$2\""
    [ "$tries" -lt 6000 ] || fail "no \"$2\" within 60 s"
    sleep 0.01
  done
  sleep "$(awk -v r="$RANDOM" -v s="$3" 'BEGIN { printf "%.4f", (r % (s + 1)) / 1000 }')"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=0
}

# Temporary files of ours left in the save folder (argument 1).
leftovers() { find "$1" -maxdepth 2 -type f \( -name '.*.tmp-*' -o -name '*.writing' -o -name '.torvex-folder-copy' \); }

# A check script: logs "[Script] slot N <exists> <who>" for the slots given,
# then "check done". The series of three is declared first.
write_check() {
  {
    echo "// @torvex"
    echo "SaveSlot.setSeries(\"quicksave\", 10, 3);"
    for slot in "$@"; do
      echo "System.log(\"slot $slot \" + SaveSlot.exists($slot) + \" \" + SaveSlot.hasState($slot) + \" \" + SaveSlot.load($slot, \"who\"));"
    done
    echo "System.log(\"check done\");"
  } >"$game/script/startup.txt"
}
printf 'wait-log [Script] check done\nquit\n' >"$work/check_steps"
printf 'wait-log [Script] setup done\nquit\n' >"$work/setup_steps"
: >"$work/no_steps"
# "exists hasState who" of a slot from the last check.
slot_line() { sed -n "s/.*\[Script\] slot $1 \(.*\)$/\1/p" "$work/out" | tail -1; }

case "$kind" in
swap | swap-empty)
  ln "$program" "$game/torvex" 2>/dev/null || cp "$program" "$game/torvex"
  mkdir -p "$game/script/system"
  cp "$sample/script/system/Config.txt" "$game/script/system/"
  if [ "$kind" = swap ]; then a=0 b=1; else a=2 b=3; fi
  cat >"$game/script/startup.txt" <<'EOF'
// @torvex
SaveSlot.save(0, "who", "A");
SaveSlot.save(1, "who", "B");
SaveSlot.save(2, "who", "C");
System.log("setup done");
EOF
  round=0
  run_to_end "$work/setup_steps"
  for round in $(seq "$kills"); do
    cat >"$game/script/startup.txt" <<EOF
// @torvex
System.log("loop start");
while (1) { SaveSlot.swapSlot($a, $b); }
EOF
    run_and_kill "$work/no_steps" "loop start" 40
    save=$(dirname "$(find "$work" -name systemdata.dat | head -1)")
    write_check "$a" "$b"
    run_to_end "$work/check_steps"
    held="$(slot_line "$a" | awk '{print $3}') $(slot_line "$b" | awk '{print $3}')"
    if [ "$kind" = swap ]; then
      [ "$held" = "A B" ] || [ "$held" = "B A" ] || fail "slots $a and $b hold \"$held\""
    else
      [ "$held" = "C " ] || [ "$held" = " C" ] || fail "slots $a and $b hold \"$held\""
    fi
    [ -z "$(leftovers "$save")" ] || fail "left after the restart: $(leftovers "$save")"
  done
  ;;

series)
  cp -r "$sample/." "$game/"
  ln "$program" "$game/torvex" 2>/dev/null || cp "$program" "$game/torvex"
  sed -i 's/SaveSlot.setSeries("quicksave", 10, 1);/SaveSlot.setSeries("quicksave", 10, 3);/' \
    "$game/script/system/MessageWindow.txt"
  grep -q 'setSeries("quicksave", 10, 3)' "$game/script/system/MessageWindow.txt" || fail "series not set"
  cp "$game/script/startup.txt" "$work/startup_game.txt"
  {
    echo "wait-log [Title] Show() 開始"
    echo "wait-frames 20"
    echo "click 300 330"
    echo "wait-log ShowText 結果=成功、クリック待ち"
    for _ in $(seq 400); do
      echo "click 820 537"
      echo "wait-log [SaveSeries] push"
    done
  } >"$work/series_steps"
  pushes=0
  for round in $(seq "$kills"); do
    cp "$work/startup_game.txt" "$game/script/startup.txt"
    rm -f "$game"/save/quickresume.dat
    run_and_kill "$work/series_steps" "SaveSeries\] push" 60
    pushes=$((pushes + $(grep -c 'SaveSeries\] push' "$work/out")))
    save=$(dirname "$(find "$work" -name 'quicksave01.dat*' | head -1)")
    # Every file of the series that is there reads.
    write_check 10 11 12
    run_to_end "$work/check_steps"
    present=0
    for slot in 10 11 12; do
      line=$(slot_line "$slot")
      [ -n "$line" ] || fail "slot $slot not checked"
      case "$line" in
      "1 1"*) present=$((present + 1)) ;;
      "0 0"*) ;;
      *) fail "slot $slot: $line" ;;
      esac
    done
    # Once three pushes were made the restart leaves all three saves.
    if [ "$pushes" -ge 4 ] && [ "$present" -ne 3 ]; then fail "$present of 3 series saves after $pushes pushes"; fi
    [ -z "$(leftovers "$save")" ] || fail "left after the restart: $(leftovers "$save")"
  done
  ;;

migrate)
  ln "$program" "$game/torvex" 2>/dev/null || cp "$program" "$game/torvex"
  mkdir -p "$game/script/system"
  # The start-up run of the Config script leaves the saves beside the
  # program; its later run, asked for by the start-up script, moves them
  # into the roaming folder: the system save first, then the folder tree.
  {
    echo "// @torvex"
    grep -v '^//' "$sample/script/system/Config.txt"
    printf 'if (System.getVarInt("moveSaves") == 1) {\n  System.setSaveRoot("AppData");\n}\n'
  } >"$game/script/system/Config.txt"
  cat >"$game/script/startup.txt" <<'EOF2'
// @torvex
System.setVarInt("moveSaves", 1);
Scripts.execStorage("system/Config");
System.log("check done");
EOF2
  round=0
  run_to_end "$work/check_steps"
  new=$(dirname "$(find "$XDG_DATA_HOME" -name systemdata.dat | head -1)")
  [ -n "$new" ] && [ "$new" != . ] || fail "no save folder under the roaming folder"
  # The program starts in the folder beside it; the Config script moves the
  # saves from there into the roaming folder, copying its whole tree.
  old="$game/save"
  mkdir -p "$old/export"
  for i in $(seq 0 29); do
    head -c $((65536 + i * 4096)) /dev/urandom >"$old/save$(printf %03d "$i").dat"
  done
  head -c 5000 /dev/urandom >"$old/export/readflags.txt"
  count=$(cd "$old" && find . -type f ! -name 'systemdata.dat*' | wc -l)
  cut=0
  for round in $(seq "$kills"); do
    rm -rf "$new"
    run_and_kill "$work/no_steps" "ExecFile 開始: startup.txt" 300
    # What was copied is whole.
    if [ -d "$new" ]; then
      copied=$(cd "$new" && find . -type f ! -name '.*' ! -name 'systemdata.dat*' | wc -l)
      [ "$copied" -lt "$count" ] && cut=$((cut + 1))
      (cd "$new" && find . -type f ! -name '.*' ! -name 'systemdata.dat*' ! -name '*.bad-*') | while read -r f; do
        cmp -s "$old/$f" "$new/$f" || echo "$f"
      done >"$work/bad"
      [ -s "$work/bad" ] && fail "cut short: $(cat "$work/bad")"
    fi
    run_to_end "$work/check_steps"
    for f in $(cd "$old" && find . -type f ! -name 'systemdata.dat*'); do
      cmp -s "$old/$f" "$new/$f" || fail "$f not copied whole after the restart"
    done
    [ -z "$(leftovers "$new")" ] || fail "left after the restart: $(leftovers "$new")"
  done
  echo "$cut of $kills kills landed while the folder was being copied"
  ;;
restore)
  ln "$program" "$game/torvex" 2>/dev/null || cp "$program" "$game/torvex"
  mkdir -p "$game/script/system"
  cp "$sample/script/system/Config.txt" "$game/script/system/"
  # Backup A holds slots 0-4 and 6, backup B slots 0-5; every slot names its
  # backup.
  make_backup() { # name, slots...
    local name=$1
    shift
    {
      echo "// @torvex"
      for slot in 0 1 2 3 4 5 6; do echo "SaveSlot.delete($slot);"; done
      for slot in "$@"; do echo "SaveSlot.save($slot, \"who\", \"$name\");"; done
      echo "SaveBackup.backup();"
      echo "System.log(\"setup done\");"
    } >"$game/script/startup.txt"
    TORVEX_TEST_BACKUP_SAVE="$work/$name.tsb" run_to_end "$work/setup_steps"
    [ -s "$work/$name.tsb" ] || fail "backup $name not written"
  }
  round=0
  make_backup B 0 1 2 3 4 5
  make_backup A 0 1 2 3 4 6
  # The live slots hold A now. Each round restores the other backup over and
  # over until the kill; the restart then shows the old set or the new one.
  old_whole=0 new_whole=0 lost=0 mixed=0
  live=A
  for round in $(seq "$kills"); do
    if [ "$live" = A ]; then pick=B; else pick=A; fi
    printf '// @torvex\nSystem.log("loop start");\nwhile (1) { SaveBackup.restore(); }\n' >"$game/script/startup.txt"
    TORVEX_TEST_BACKUP_PICK="$work/$pick.tsb" run_and_kill "$work/no_steps" "loop start" 40
    save=$(dirname "$(find "$work" -name systemdata.dat | head -1)")
    write_check 0 1 2 3 4 5 6
    run_to_end "$work/check_steps"
    held=""
    for slot in 0 1 2 3 4 5 6; do
      who=$(slot_line "$slot" | awk '{print $3}')
      held="$held${who:--}"
    done
    case "$held" in
    AAAAA-A) now=A ;;
    BBBBBB-) now=B ;;
    *A*B* | *B*A*)
      mixed=$((mixed + 1)) now=
      echo "round $round: slots 0-6 hold \"$held\": a mix of both backups"
      ;;
    *)
      lost=$((lost + 1)) now=
      echo "round $round: slots 0-6 hold \"$held\": slots lost"
      ;;
    esac
    if [ "$now" = "$live" ]; then
      old_whole=$((old_whole + 1))
    elif [ -n "$now" ]; then
      new_whole=$((new_whole + 1))
    fi
    live=${now:-$pick}
    [ -z "$(leftovers "$save")" ] || fail "left after the restart: $(leftovers "$save")"
    [ ! -e "$save/backup_work/restore_journal.txt" ] || fail "the restore journal is left after the restart"
    [ -z "$(find "$save/backup_work" -maxdepth 1 -name 'restore_stage_*' 2>/dev/null)" ] ||
      fail "a staging folder is left after the restart"
  done
  echo "| kills | old whole | new whole | lost | mixed |"
  echo "|---|---|---|---|---|"
  echo "| $kills | $old_whole | $new_whole | $lost | $mixed |"
  [ $((lost + mixed)) -eq 0 ] || fail "$lost starts lost slots, $mixed saw a mix"
  ;;
backup-flags)
  # A backup holds the system flags as they are when it is made, not as the
  # system save last had them.
  ln "$program" "$game/torvex" 2>/dev/null || cp "$program" "$game/torvex"
  mkdir -p "$game/script/system"
  cp "$sample/script/system/Config.txt" "$game/script/system/"
  round=0
  cat >"$game/script/startup.txt" <<'EOF'
// @torvex
System.setSystemFlag("probe", 7);
SaveBackup.backup();
System.setSystemFlag("probe", 1);
System.log("setup done");
EOF
  TORVEX_TEST_BACKUP_SAVE="$work/flags.tsb" run_to_end "$work/setup_steps"
  [ -s "$work/flags.tsb" ] || fail "no backup written"
  printf '// @torvex\nSaveBackup.restore();\nSystem.log("setup done " + System.getVarInt("backup.result"));\n' \
    >"$game/script/startup.txt"
  TORVEX_TEST_BACKUP_PICK="$work/flags.tsb" run_to_end "$work/setup_steps"
  grep -q "setup done 1" "$work/out" || fail "the restore did not succeed"
  printf '// @torvex\nSystem.log("check done " + System.getSystemFlag("probe"));\n' >"$game/script/startup.txt"
  run_to_end "$work/check_steps"
  grep -q "check done 7" "$work/out" || fail "the restored flag is $(sed -n 's/.*check done //p' "$work/out"), not 7"
  kills=0
  ;;
*)
  echo "unknown kind $kind" >&2
  exit 2
  ;;
esac
echo "OK $kind: $kills kills"
