#!/bin/sh
# The single-instance lock of the torvex program under runtime folders that
# cannot be used as they are: XDG_RUNTIME_DIR missing, naming a file or a
# folder others may enter; no XDG_RUNTIME_DIR with a planted
# torvex-runtime-<uid> (open to all, or a link); a lock file that is a link.
# In each, the lock lies in a folder only this user may enter, nothing is
# written through a link, no fresh runtime folder is left behind, and a
# second start is told and ends, and brings the first to the front.
set -u
. "$(dirname "$0")/../../tools/temp_game_home.sh"
printf "// start\n" > "$game/script/startup.txt"
printf "// config\n" > "$game/script/system/Config.txt"
printf '[Window]\n' > "$game/config.ini"
export QT_QPA_PLATFORM=offscreen TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
uid=$(id -u)
own="$TMPDIR/torvex-runtime-$uid"
home_own="$XDG_CACHE_HOME/torvex/runtime-$uid"

# check <case> <runtime dir, "-" for none> <folder where the lock must lie>
check() {
  case=$1
  lock_folder=$3
  if [ "$2" = - ]; then unset XDG_RUNTIME_DIR; else export XDG_RUNTIME_DIR="$2"; fi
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
  grep -q 'ロックファイルを開けません' "$work/out" && fail "$case: the first copy runs without a lock"
  lock=$(ls "$lock_folder"/torvex-*.lock 2>/dev/null | head -1)
  [ -f "$lock" ] && [ ! -L "$lock" ] || fail "$case: no lock file in $lock_folder"
  [ "$(stat -c %a "$lock_folder")" = 700 ] || fail "$case: $lock_folder is not private"
  kill -TERM $pid
  wait_for $pid "$case: first copy"
  [ "$code" = 0 ] || fail "$case: exit code $code after a quit request"
  for left in "$TMPDIR"/torvex-runtime-*; do
    [ -e "$left" ] || [ -L "$left" ] || continue
    [ "$left" = "$own" ] || fail "$case: left behind: $left"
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

# A lock file that is a link, in a good XDG_RUNTIME_DIR: never followed; the
# lock lies in the user's own folder.
ln -s "$work/target" "$work/run/$lock_name"
check lock-link "$work/run" "$own"
[ ! -e "$work/target" ] || fail "a file was made through the link"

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
echo "OK"
