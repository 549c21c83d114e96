#!/bin/sh
# The torvex program keeps tip, CG, scene and achievement unlocks and the
# chosen rating level across a restart, in an empty temporary home. The
# first start unlocks one of each and quits; the second start reads them
# back through the script objects and records what it found in system
# flags, which the save then shows.
set -u
. "$(dirname "$0")/../tools/temp_game_home.sh"

printf '// config\n' > "$game/script/system/Config.txt"
cat > "$game/script/system/TipsData.txt" <<'SCRIPT'
// @torvex
Tips.define("kagi", "鍵", "かぎ", "古い鍵。");
SCRIPT
cat > "$game/script/system/AchievementData.txt" <<'SCRIPT'
// @torvex
Achievement.define("first_end", "First ending", "Reached the first ending.", 0, "");
SCRIPT
cat > "$game/script/startup.txt" <<'SCRIPT'
// @torvex
if (System.getSystemFlag("demo.runs") == 0) {
  Tips.unlock("kagi");
  Gallery.cgUnlock("ev_sunset", 2);
  Gallery.sceneUnlock("s1");
  Achievement.unlock("first_end");
  System.setVarInt("config.rating", 1);
} else {
  System.setSystemFlag("found.tip", Tips.isUnlockedId("kagi"));
  System.setSystemFlag("found.cg", System.isCgUnlocked("ev_sunset", 2));
  System.setSystemFlag("found.cgOther", System.isCgUnlocked("ev_sunset", 1) + 1);
  System.setSystemFlag("found.scene", System.isSceneUnlocked("s1"));
  System.setSystemFlag("found.achievement", Achievement.isUnlockedId("first_end"));
  System.setSystemFlag("found.rating", Rating.getLevel());
}
System.addSystemFlag("demo.runs", 1);
System.setExitDialog(false);
System.exit();
SCRIPT

run() {
  timeout 60 "$game/torvex" >"$work/out" 2>&1 || fail "run $1: exit code $?"
}

# The plain-text save is UTF-16 with CR LF line ends.
has() { iconv -f UTF-16 -t UTF-8 "$save" | tr -d '\r' | grep -q -x "$1"; }

run 1
save=$(find "$work" -name systemdata.dat | head -1)
[ -n "$save" ] || fail "no systemdata.dat after the first run"
has 'sys.tips.kagi=1' || fail "the tip was not saved"
has 'sys.achv.first_end=1' || fail "the achievement was not saved"
has 'config.rating=1' || fail "the rating level was not saved"
run 2
has 'sys.demo.runs=2' || fail "the second run did not count"
for found in tip cg scene achievement rating; do
  has "sys.found.$found=1" || fail "the second run did not find the $found"
done
has 'sys.found.cgOther=1' || fail "a variant never unlocked was found"
echo OK
