// Fuzz entry of what the RPG and tactics modes read back from saves and game
// data once their tables are loaded; the first byte picks one, the rest is
// its input:
//  0: an RPG1 save body read, then held against the sample tables (loaded
//     once): only known actors, equipment, skills, states and bag entries
//     stay, the party keeps only actors it has, HP and MP within their
//     maxima, and a second pass finds nothing more to drop;
//  1: a tile-map text through the tactics host's map reader;
//  2: a tile-map text built into the RPG field by the RPG host (one host for
//     every input, as a game loads one map after another).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_state_restore.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genres/fuzz/table_pieces.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace {

void RestoreFuzzCheck(bool holds) {
  if (!holds) __builtin_trap();
}

// The sample set of the database corpus: its tables in loading order, cut
// at the lines "%%".
const torvex::rpg::RpgDatabase& SampleDatabase() {
  static const torvex::rpg::RpgDatabase database = [] {
    std::vector<std::uint8_t> bytes;
    torvex::ReadWholeFile(TORVEX_RPG_SAMPLE_SET, &bytes);
    const std::string text(bytes.begin(), bytes.end());
    const std::vector<std::string> pieces = torvex::testing::SplitAtTableMarks(text);
    const std::vector<std::string>& tables = torvex::rpg::RpgTableList();
    torvex::rpg::RpgDatabase loaded;
    loaded.Load("fz", [&](const std::string& path, std::string* out, std::string*) {
      for (std::size_t i = 0; i < tables.size() && i < pieces.size(); ++i) {
        if (path != "table/fz_" + tables[i]) continue;
        *out = pieces[i];
        return true;
      }
      return false;
    });
    return loaded;
  }();
  return database;
}

void FuzzRestore(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  const RpgDatabase& database = SampleDatabase();
  RpgState state;
  std::string error;
  if (!RpgState::ReadBlock(data, size, &state, &error)) return;
  RestoreRpgStateAndLog(database, &state);
  for (const RpgActorState& actor : state.actors) {
    RestoreFuzzCheck(database.FindActor(actor.id) != nullptr);
    for (const RpgEquippedSlot& slot : actor.equips) RestoreFuzzCheck(database.FindEquip(slot.item) != nullptr);
    for (const std::string& skill : actor.skills) RestoreFuzzCheck(database.FindSkill(skill) != nullptr);
    RestoreFuzzCheck(actor.hp <= ActorMaxHp(database, actor) && actor.mp <= ActorMaxMp(database, actor));
  }
  for (const std::string& id : state.party) {
    RestoreFuzzCheck(std::any_of(state.actors.begin(), state.actors.end(),
                                 [&id](const RpgActorState& actor) { return actor.id == id; }));
  }
  for (const RpgItemStack& stack : state.items) {
    RestoreFuzzCheck(database.FindItem(stack.id) != nullptr || database.FindEquip(stack.id) != nullptr);
  }
  std::vector<std::string> again;
  RestoreFuzzCheck(RestoreRpgStateAgainstTables(database, &state, &again) == 0 && again.empty());
}

void FuzzTacticsMapText(const std::string& text) {
  torvex::TileMap2D map;
  std::string error;
  if (!torvex::game2d::Game2DTacticsHost::Impl::ParseMapText("fz", text, &map, &error)) {
    RestoreFuzzCheck(!error.empty());
    return;
  }
  RestoreFuzzCheck(error.empty() && !map.name.empty());
}

void FuzzRpgMapText(const std::string& text) {
  static torvex::game2d::Game2DRpgHost* host = [] {
    auto* made = new torvex::game2d::Game2DRpgHost();
    made->Begin(640, 360);
    return made;
  }();
  std::string error;
  if (!host->LoadMapText("fz", text, "", &error)) {
    RestoreFuzzCheck(!error.empty());
    return;
  }
  RestoreFuzzCheck(error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The logs go nowhere: their lines are not what is tried here.
  static const bool quiet = [] {
    torvex::SetGame2DLogSink([](const char*) {});
    return true;
  }();
  (void)quiet;
  const std::uint8_t* rest = data + 1;
  const std::size_t rest_size = size - 1;
  switch (data[0] % 3) {
    case 0:
      FuzzRestore(rest, rest_size);
      break;
    case 1:
      FuzzTacticsMapText(std::string(reinterpret_cast<const char*>(rest), rest_size));
      break;
    default:
      FuzzRpgMapText(std::string(reinterpret_cast<const char*>(rest), rest_size));
      break;
  }
  return 0;
}
