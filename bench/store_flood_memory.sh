#!/bin/bash
# The memory of a store flooded past its cap: a small game whose start-up
# script calls one store in a loop for the whole run, played by the real
# torvex program under an address-space limit of 6 GB. Prints the program's
# resident memory at 30 s and at 90 s (or the times given), then ends it with
# SIGTERM and prints its exit code and the refusal lines it wrote. A refused
# call must leave nothing behind: the figure at 90 s stays within 10 % of the
# one at 30 s.
#
#   bench/store_flood_memory.sh BUILD_DIR FLOOD [FIRST_S LAST_S]
#
# FLOOD: textvars, flags, intvars, config, gallery, scenes, backlog.
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
flood=${2:?flood}
first=${3:-30}
last=${4:-90}
work=$(mktemp -d "${TMPDIR:-/tmp}/store-flood-XXXXXX")
trap 'rm -rf "$work"' EXIT
game=$work/game
mkdir -p "$game/script/system" "$game/script/scenario" "$work/home" "$work/run" "$game/DLL"
chmod 700 "$work/run"
ln "$build/bin/torvex" "$game/torvex" 2>/dev/null || cp "$build/bin/torvex" "$game/torvex"
for lib in "$build"/game/DLL/*.so; do ln "$lib" "$game/DLL/" 2>/dev/null || cp "$lib" "$game/DLL/"; done

block='var s = "y"; while (s.length < 65536) s = s + s;'
name='var name = "f"; while (name.length < 256) name = name + name;'
case "$flood" in
  textvars) body="$block for (var i = 0; ; i++) { System.setVarStr(\"v\" + i, s); System.getVarStr(\"v\" + i); }" ;;
  flags) body="$name for (var i = 0; ; i++) { System.setSystemFlag(name + i, 1); }" ;;
  intvars) body="$name for (var i = 0; ; i++) { System.setVarInt(name + i, 7); }" ;;
  config) body="for (var i = 0; ; i++) { System.setVarInt(\"config.v\" + i, 1); }" ;;
  gallery) body="for (var i = 0; ; i++) { Gallery.cgUnlock(\"cg\" + i); }" ;;
  scenes) body="$block for (var i = 0; ; i++) { Gallery.sceneRegister(\"s\" + i, s); }" ;;
  backlog) body="$block Backlog.setMaxEntries(10000); for (var i = 0; ; i++) { Backlog.push(\"s\", s + s + i); }" ;;
  *) echo "unknown flood: $flood" >&2; exit 2 ;;
esac
printf '// config\n' >"$game/script/system/Config.txt"
printf '// @torvex\nSystem.log("fill begins");\n%s\n' "$body" >"$game/script/startup.txt"
printf '*start\nend\n' >"$game/script/scenario/opening.txt"

rss() { awk '/^VmRSS/ { printf "%.2f", $2 / 1048576 }' "/proc/$1/status"; }
(
  cd "$game"
  ulimit -v $((6 << 20))
  exec env TORVEX_RUNMODE=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" ./torvex
) >"$work/output.txt" 2>&1 &
pid=$!
start=$(date +%s)
until grep -q "fill begins" "$work/output.txt" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before the flood"; tail -20 "$work/output.txt"; exit 1; }
  sleep 0.2
done
sleep "$first"
at_first=$(rss "$pid")
sleep $((last - first))
at_last=$(rss "$pid")
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
echo "flood=$flood rss_${first}s=${at_first}GB rss_${last}s=${at_last}GB exit=$code seconds=$(($(date +%s) - start))"
grep -m 3 "の上限" "$work/output.txt" || echo "(no refusal line)"
grep -m 3 "書込を断りました" "$work/output.txt" || true
