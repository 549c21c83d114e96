#!/bin/sh
# Runs the torvex program on a minimal game folder: --help/--version, the
# refusal without game data, start-up order in the diagnostic log, paced
# frames, the single-instance refusal, a clean quit on request and the
# prefetch list read on the second start.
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

start_game 1
sleep 1
if "$game/torvex" >"$work/second.out" 2>&1; then kill $pid; fail "a second instance was not refused"; fi
grep -q 'already running' "$work/second.out" || { kill $pid; fail "the refusal has no message"; }
kill -TERM $pid
wait $pid || fail "exit code $? after a quit request"
log="$game/torvex_diag.log"
grep -q '\[Shutdown\] 完了' "$log" || fail "shutdown did not finish"

# Start-up steps in order.
last=0
for step in 'コマンドライン' '作業フォルダ' '先読み$' 'ダイアログ定義' 'EngineApp::Initialize' \
            '初期化: physics' '初期化: main window' '初期化: render core' '初期化: graphics' \
            '初期化: audio' '初期化: resource manager' '初期化: script system' 'LoadInitialConfig$' \
            'パックの読み込み' 'Config スクリプト' 'config.ini' '設定の通知' '更新の確認' '多重起動の確認' \
            '起動ダイアログ' 'CreatePrimaryWindow' 'PreInitialize' '窓の表示' 'RunStartupScript' 'RunLoop'; do
  line=$(grep -n "\[Startup\] .*$step" "$log" | head -1 | cut -d: -f1)
  [ -n "$line" ] || fail "step missing: $step"
  [ "$line" -gt "$last" ] || fail "step out of order: $step"
  last=$line
done

# Paced frames: about 60 a second.
frames=$(grep -o 'presented=[0-9]*' "$log" | head -1 | cut -d= -f2)
[ "${frames:-0}" -ge 30 ] || fail "only ${frames:-0} frames presented in over a second"
grep '最初の画面まで' "$log" | head -1

# The second start reads what the first recorded.
start_game 2
kill -TERM $pid
wait $pid || fail "exit code $? on the second run"
grep -q '前回の一覧 [1-9][0-9]* 件' "$log" || fail "the second start did not read the prefetch list"
echo "OK"
