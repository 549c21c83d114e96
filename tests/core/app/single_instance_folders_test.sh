#!/bin/sh
# The single-instance locks of the torvex program ($1), the save manager
# Ostrel ($2) and the updater Brannock ($3) under runtime folders that cannot
# be used as they are: XDG_RUNTIME_DIR missing, naming a file or a folder
# others may enter; no XDG_RUNTIME_DIR with a planted torvex-runtime-<uid>
# (open to all, or a link); a lock file that is a link in one folder of the
# chain after another. In each, the lock lies in the next folder only this
# user may enter, nothing is written through a link, no fresh runtime folder
# is left behind, and a second start is told and ends (the game's brings the
# first to the front). Where every folder refuses, the game runs without the
# check and one line names each folder and its reason.
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"
printf "// start\n" > "$game/script/startup.txt"
printf "// config\n" > "$game/script/system/Config.txt"
printf '[Window]\n' > "$game/config.ini"
cp "$2" "$game/Ostrel"
cp "$3" "$game/Brannock"
export QT_QPA_PLATFORM=offscreen TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
uid=$(id -u)
own="$TMPDIR/torvex-runtime-$uid"
home_own="$XDG_CACHE_HOME/torvex/runtime-$uid"
ostrel_lock=TORVEX.Ostrel.SingleInstance.lock

use_runtime() {
  if [ "$1" = - ]; then unset XDG_RUNTIME_DIR; else export XDG_RUNTIME_DIR="$1"; fi
}

# Waits until the process $1 holds a lock on the file $2 (the kernel's list
# of locks names the process that took it; trying the lock here would turn
# that process away); $3, when given, stands for the process in the list.
wait_locked() {
  i=0
  until [ -f "$2" ] && grep -q "FLOCK .* ${3:-$1} [0-9a-f:]*:$(stat -c %i "$2") " /proc/locks; do
    i=$((i + 1))
    [ $i -gt 600 ] && fail "$case: $2 never locked by $1"
    kill -0 "$1" 2>/dev/null || fail "$case: the program holding $2 ended"
    sleep 0.05
  done
}

# The lock file $1 lies in a private folder and is no link.
expect_lock() {
  [ -f "$1" ] && [ ! -L "$1" ] || fail "$case: no lock file $1"
  [ "$(stat -c %a "$(dirname "$1")")" = 700 ] || fail "$case: $(dirname "$1") is not private"
}

# The tools in the same folders: a second Ostrel is told and ends with 1;
# Brannock takes its lock there, and ends with 3 while it is held.
check_tools() {
  "$game/Ostrel" >"$work/ostrel.out" 2>&1 &
  tool=$!
  wait_locked $tool "$lock_folder/$ostrel_lock"
  "$game/Ostrel" >"$work/ostrel2.out" 2>&1
  code=$?
  [ "$code" = 1 ] || fail "$case: a second Ostrel was not refused (exit $code)"
  kill -TERM $tool
  wait_for $tool "$case: Ostrel"
  expect_lock "$lock_folder/$ostrel_lock"
  TORVEX_TEST_NO_ACTIVATE=1 "$game/Brannock" --recover --no-restart >"$work/brannock.out" 2>&1
  code=$?
  [ "$code" = 0 ] || fail "$case: Brannock ended with $code"
  update_lock=$(cd "$lock_folder" && ls TORVEX.Update.* 2>/dev/null | head -1)
  expect_lock "$lock_folder/$update_lock"
  # The shell holds it and becomes the sleep, so that the lock ends with the
  # kill; the list names the flock command that took it.
  (exec 9<>"$lock_folder/$update_lock" && flock -n 9 && exec sleep 60) &
  holder=$!
  wait_locked $holder "$lock_folder/$update_lock" '[0-9]*'

  TORVEX_TEST_NO_ACTIVATE=1 "$game/Brannock" --recover --no-restart >"$work/brannock.out" 2>&1
  code=$?
  kill $holder
  wait $holder 2>/dev/null
  [ "$code" = 3 ] || fail "$case: Brannock ran while its lock was held (exit $code)"
}

# check <case> <runtime dir, "-" for none> <folder where the locks must lie>
check() {
  case=$1
  lock_folder=$3
  use_runtime "$2"
  start_game "$game/torvex"
  i=0
  until grep -q '最初の画面まで' "$work/out" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && fail "$case: no first frame"
    kill -0 $pid 2>/dev/null || fail "$case: the first copy ended"
    sleep 0.05
  done
  first=$pid
  "$game/torvex" >"$work/second.out" 2>&1 &
  pid=$!
  wait_for $pid "$case: second copy"
  pid=$first
  [ "$code" = 1 ] || fail "$case: the second copy was not refused (exit $code)"
  grep -q 'already running' "$work/second.out" || fail "$case: the second copy was not told"
  grep -q 'its window was brought to the front' "$work/second.out" || fail "$case: the second copy did not reach the first"
  kill -0 $pid 2>/dev/null || fail "$case: the first copy ended"
  grep -q '多重起動を確かめずに' "$work/out" && fail "$case: the first copy runs without a lock"
  lock=$(ls "$lock_folder"/torvex-*.lock 2>/dev/null | head -1)
  expect_lock "$lock"
  kill -TERM $pid
  wait_for $pid "$case: first copy"
  [ "$code" = 0 ] || fail "$case: exit code $code after a quit request"
  check_tools
  for left in "$TMPDIR"/torvex-runtime-*; do
    [ -e "$left" ] || [ -L "$left" ] || continue
    [ "$left" = "$own" ] || fail "$case: left behind: $left"
  done
}

# Links under every lock's name in the folders given, each to a file of its
# own that must never be made.
targets=0
plant_links() {
  for folder in "$@"; do
    mkdir -p -m 700 "$folder"
    for name in "$lock_name" "$ostrel_lock" "$update_lock"; do
      targets=$((targets + 1))
      rm -f "$folder/$name"
      ln -s "$work/target$targets" "$folder/$name"
    done
  done
}
no_targets() {
  for target in "$work"/target*; do
    [ -e "$target" ] && fail "$case: a file was made through a link: $target"
  done
  true
}
remove_links() {
  for folder in "$@"; do
    find "$folder" -maxdepth 1 -type l -delete
  done
}

# A missing XDG_RUNTIME_DIR is made for this user only.
check missing "$work/missing" "$work/missing"
lock_name=$(basename "$(ls "$work/missing"/torvex-*.lock)")

# XDG_RUNTIME_DIR naming a file, or a folder anyone may enter: the user's own.
printf 'a file\n' > "$work/file"
check file "$work/file" "$own"
[ "$(cat "$work/file")" = "a file" ] || fail "the file was changed"
mkdir "$work/open"
chmod 777 "$work/open"
check open "$work/open" "$own"
[ -z "$(ls -A "$work/open")" ] || fail "written in the open folder: $(ls -A "$work/open")"

# Lock files that are links, in a good XDG_RUNTIME_DIR, then in the user's
# own folder too: never followed; the locks lie in the next folder.
plant_links "$work/run"
check lock-link "$work/run" "$own"
no_targets
plant_links "$own"
check lock-links-run-own "$work/run" "$home_own"
no_targets
remove_links "$work/run" "$own"

# No XDG_RUNTIME_DIR, and torvex-runtime-<uid> planted open or as a link:
# the folder in this user's home.
rm -rf "$own"
mkdir "$own"
chmod 777 "$own"
check planted-open - "$home_own"
[ -z "$(ls -A "$own")" ] || fail "written in the planted folder: $(ls -A "$own")"
rm -rf "$own" "$home_own"
mkdir -m 700 "$work/elsewhere"
ln -s "$work/elsewhere" "$own"
check planted-link - "$home_own"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "written through the planted link: $(ls -A "$work/elsewhere")"

# No XDG_RUNTIME_DIR, the user's own folder sound but its lock files links:
# the folder in this user's home.
rm -f "$own"
mkdir -m 700 "$own"
rm -rf "$home_own"
plant_links "$own"
check own-lock-link - "$home_own"
no_targets

# Every folder of the chain holds links: the game runs without the check and
# says so in one line naming each folder with its reason, the updater ends
# at once; nothing is written through a link.
case=every-folder-refuses
plant_links "$work/run" "$home_own"
use_runtime "$work/run"
start_game "$game/torvex"
wait_line '最初の画面まで' 30
line=$(grep '多重起動を確かめずに' "$work/out")
[ "$(printf '%s\n' "$line" | grep -c .)" = 1 ] || fail "$case: not one line: $line"
for folder in "$work/run" "$own" "$home_own"; do
  printf '%s\n' "$line" | grep -qF "$folder (cannot open $lock_name: Too many levels of symbolic links)" ||
    fail "$case: $folder and its reason not named: $line"
done
kill -TERM $pid
end_within 30
[ "$code" = 0 ] || fail "$case: exit code $code after a quit request"
# The updater replaces nothing without its lock.
TORVEX_TEST_NO_ACTIVATE=1 "$game/Brannock" --recover --no-restart >"$work/brannock.out" 2>&1
code=$?
[ "$code" = 3 ] || fail "$case: Brannock ran without its lock (exit $code)"
no_targets
echo "OK"
