#!/bin/sh
# Runs the torvex program on a minimal game folder: --help/--version, the
# refusal without game data, start-up order in the diagnostic log, paced
# frames, the single-instance refusal, a clean quit on request, the prefetch
# list read on the second start, and the start-up faults: FIFOs, an
# unreadable Config, SIGTERM at any time, a refused pack in a distribution
# build, and the SingleInstance setting.
set -u
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$game/torvex_diag.log" ] && tail -40 "$game/torvex_diag.log"
  cat "$work"/*.out 2>/dev/null | tail -20
  exit 1
}

"$exe" --version | grep -q '^torvex ' || fail "--version"
"$exe" --help | grep -q -- '--start-scenario' || fail "--help"

empty="$work/empty"
mkdir -p "$empty"
cp "$exe" "$empty/torvex"
if "$empty/torvex" >"$work/empty.out" 2>&1; then fail "started without game data"; fi
grep -q "$empty" "$work/empty.out" || fail "the refusal does not say where it looked"
grep -q "README" "$work/empty.out" || fail "the refusal does not point to the README"

game="$work/game"
mkdir -p "$game/script/system"
printf "// start\n" > "$game/script/startup.txt"
printf "// config\n" > "$game/script/system/Config.txt"
cp "$exe" "$game/torvex"
printf '[Window]\n' > "$game/config.ini"
export TORVEX_RUNMODE=1
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

start_game() {
  "$game/torvex" >"$work/run$1.out" 2>&1 &
  pid=$!
  i=0
  while :; do
    # The debug output (stderr) is unbuffered; the log file is flushed later.
    grep -q '最初の画面まで' "$work/run$1.out" 2>/dev/null && break
    i=$((i + 1))
    [ $i -gt 600 ] && { kill $pid; fail "no first frame (run $1)"; }
    sleep 0.05
  done
}

run_started=$(date +%s)
start_game 1
sleep 1
if "$game/torvex" >"$work/second.out" 2>&1; then kill $pid; fail "a second instance was not refused"; fi
grep -q 'already running' "$work/second.out" || { kill $pid; fail "the refusal has no message"; }
kill -TERM $pid
wait $pid || fail "exit code $? after a quit request"
run_seconds=$(($(date +%s) - run_started + 1))
log="$game/torvex_diag.log"
grep -q '\[Shutdown\] 完了' "$log" || fail "shutdown did not finish"
# The refused copy appended to the running one's log and truncated nothing.
grep -q '\[SingleInstance\] 二つ目の起動を止めました' "$log" || fail "the second copy's refusal is not logged"
[ "$(grep -c '^===== Torvex DIAG session start =====$' "$log")" = 2 ] || fail "a session header is missing"

# Start-up steps in order.
last=0
for step in 'コマンドライン' '作業フォルダ' '先読み$' 'ダイアログ定義' 'EngineApp::Initialize' \
            '初期化: physics' '初期化: main window' '初期化: render core' '初期化: graphics' \
            '初期化: audio' '初期化: resource manager' '初期化: script system' 'LoadInitialConfig$' \
            'パックの読み込み' 'Config スクリプト' 'config.ini' '設定の通知' '更新の確認' '多重起動の確認' \
            'CreatePrimaryWindow' 'PreInitialize' '窓の表示' 'RunStartupScript' 'RunLoop'; do
  line=$(grep -n "\[Startup\] .*$step" "$log" | head -1 | cut -d: -f1)
  [ -n "$line" ] || fail "step missing: $step"
  [ "$line" -gt "$last" ] || fail "step out of order: $step"
  last=$line
done

# The dialogs' pictures are looked for beside the executable from the start.
grep -qF "[Startup] ダイアログの絵のフォルダ: $game/system/dialog/" "$log" || fail "the dialog picture folder was not set at start-up"

# Paced frames: the title's first frames, then only its slow redraws while
# the picture is still; never more than about 60 a second over the run.
frames=$(grep -o 'presented=[0-9]*' "$log" | head -1 | cut -d= -f2)
[ "${frames:-0}" -ge 2 ] || fail "only ${frames:-0} frames presented in over a second"
[ "${frames:-0}" -le $((70 * run_seconds)) ] || fail "${frames} frames in ${run_seconds} s: the run loop is not paced"
grep '最初の画面まで' "$log" | head -1

# The second start reads what the first recorded.
start_game 2
kill -TERM $pid
wait $pid || fail "exit code $? on the second run"
grep -q '前回の一覧 [1-9][0-9]* 件' "$log" || fail "the second start did not read the prefetch list"

# A plain run, without diagnostics and without XDG_RUNTIME_DIR, prints
# nothing and writes no log file while it plays (its window shown, then one
# period of the two-second rebuild report); it ends cleanly on request.
rm -f "$game"/*.log
(unset TORVEX_RUNMODE XDG_RUNTIME_DIR; TMPDIR="$work" exec "$game/torvex") >"$work/plain.out" 2>&1 &
pid=$!
if command -v xdotool >/dev/null 2>&1; then
  timeout 30 xdotool search --sync --onlyvisible --pid $pid >/dev/null || { kill $pid; fail "plain run: no window"; }
else
  sleep 2
fi
sleep 2.5
kill -TERM $pid
wait $pid || fail "exit code $? after a quit request (plain run)"
[ -s "$work/plain.out" ] && fail "a plain run printed: $(head -c 600 "$work/plain.out")"
for file in "$game"/*.log; do
  [ -e "$file" ] && fail "a plain run wrote $(basename "$file")"
done
# ... and made its own runtime folder, for this user only.
[ "$(stat -c %a "$work/torvex-runtime-$(id -u)" 2>/dev/null)" = 700 ] || fail "no private runtime folder"

# Waits up to 30 s for process $1 and stores its exit code in $code.
wait_for() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && { kill -KILL "$1"; fail "$2: the program did not end"; }
    sleep 0.05
  done
  wait "$1"
  code=$?
}
# Waits up to 30 s for a text in a file.
wait_text() {
  i=0
  until grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && fail "no \"$2\" in $1"
    sleep 0.05
  done
}

# A FIFO under a pack's name does not hold start-up; the start-up steps that
# join the other subsystems show their lines.
mkfifo "$game/data1.taf"
printf '[GameConfig]\nconfig.autoSpeed=3\n' > "$work/kelvane.txt"
mkdir -p "$game/Kelvane"
cp "$work/kelvane.txt" "$game/Kelvane/Config.txt"
export TORVEX_TEST_NO_ACTIVATE=1
start_game 3
unset TORVEX_TEST_NO_ACTIVATE
kill -TERM $pid
wait_for $pid "fifo pack"
[ "$code" = 0 ] || fail "exit code $code with a FIFO pack"
for line in '\[Files\] 通常のファイルではないので読みません: .*data1.taf' '設定ツールの既定値: 1 項目' \
            '\[描画の設定\] 記録=' '起動時の通知: なし' '\[エクストラ\] 読み込みに入りました' '\[SingleInstance\] 確かめます' \
            '\[Shutdown\] SaveExtrasIfDirty' '\[QuietTest\] TORVEX_TEST_NO_ACTIVATE=1: 窓を前に出さない' \
            '\[QuietTest\] 窓が選ばれるのを止めた'; do
  grep -q "$line" "$work/run3.out" || fail "missing line: $line"
done
rm -f "$game/data1.taf"

# [Window] SingleInstance=false lets a second copy start.
printf '[Window]\nSingleInstance=false\n' > "$game/config.ini"
start_game 4
first=$pid
start_game 5
kill -TERM $pid $first
wait_for $pid "second copy"
wait_for $first "first copy"
grep -q 'SingleInstance=false: 多重起動を確かめません' "$work/run5.out" || fail "SingleInstance=false not honoured"
printf '[Window]\n' > "$game/config.ini"

# SIGTERM ends start-up cleanly whenever it comes.
for delay in 0.05 0.2 0.5; do
  "$game/torvex" >"$work/term.out" 2>&1 &
  pid=$!
  sleep $delay
  kill -TERM $pid
  wait_for $pid "SIGTERM after $delay s"
  # Before main installs its handler the signal's default action ends the
  # process, which has then started nothing.
  if [ "$code" = 143 ] && ! grep -q '\[Startup\]' "$work/term.out"; then code=0; fi
  [ "$code" = 0 ] || fail "exit code $code after SIGTERM at $delay s"
done

# A system Config that exists but cannot be read ends start-up with code 2
# through the start-up failure box (offscreen it is only logged; on a screen
# it waits for the player, see broken_pack_test.sh).
mv "$game/script/system/Config.txt" "$work/Config.txt"
mkfifo "$game/script/system/Config.txt"
QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/config.out" 2>&1 &
pid=$!
wait_for $pid "unreadable Config"
[ "$code" = 2 ] || fail "exit code $code with an unreadable Config"
grep -q '\[Dialog\] Torvex: Config スクリプトを読めない' "$work/config.out" || fail "no failure box for the Config"
rm -f "$game/script/system/Config.txt"
mv "$work/Config.txt" "$game/script/system/Config.txt"

# A distribution build (wrapped key beside the data) that refuses a pack
# stops start-up with code 1 and the refusal in the log. Offscreen no box
# waits; on a screen the box waits for the player, and SIGTERM closes it.
mkdir -p "$game/GameData"
printf 'TWK1 not a key' > "$game/GameData/torvex.wkey"
head -c 4096 /dev/urandom > "$game/data0.taf"
QT_QPA_PLATFORM=offscreen "$game/torvex" >"$work/strict.out" 2>&1 &
pid=$!
wait_for $pid "strict refusal offscreen"
[ "$code" = 1 ] || fail "exit code $code for a refused pack offscreen"
grep -q 'start-up stops' "$work/strict.out" || fail "no refusal line"
grep -q "data0.taf: " "$work/strict.out" || fail "the refusal does not name the pack"
"$game/torvex" >"$work/strict2.out" 2>&1 &
pid=$!
wait_text "$work/strict2.out" 'start-up stops'
sleep 0.5
kill -TERM $pid
wait_for $pid "strict refusal box"
[ "$code" = 1 ] || fail "exit code $code after SIGTERM at the refusal box"
rm -rf "$game/GameData" "$game/data0.taf"
echo "OK"
