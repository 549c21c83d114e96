// The RPG screens' model over the loaded database, the RPG state and, while
// a battle runs, its battle core: rows, actor views and the player's
// decisions (field use, equipment, order, trades) with all their rules. It
// keeps nothing between calls but its own generator for item and skill
// formulas, so a screen simply asks again after a change. It never outlives
// what it points to. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/ui/rpg_ui_model.h"

namespace torvex::rpg {

class RpgDatabase;
class RpgBattleCore;
struct RpgState;
struct RpgActorState;

class RpgUiDbModel final : public IRpgUiModel {
 public:
  /// `battle` null outside a battle. The generator is seeded from the
  /// state's saved random word.
  RpgUiDbModel(const RpgDatabase* database, RpgState* state, RpgBattleCore* battle);

  std::string Term(std::string_view key) override;
  std::string CurrencyName() override;
  std::int32_t Gold() override;
  std::int32_t MaxItemCount() override { return 99; }
  std::int32_t PartySize() override;
  bool GetActorView(std::int32_t index, RpgActorView* view) override;
  bool SwapPartyMembers(std::int32_t a, std::int32_t b) override;
  void ParamNames(std::vector<std::string>* out) override;
  void ActorParams(std::int32_t index, std::vector<std::int32_t>* out) override;
  void ListInventory(std::int32_t page, bool inBattle, std::vector<RpgUiEntry>* out) override;
  std::int32_t ItemCount(const std::string& id) override;
  bool UseItem(const std::string& id, std::int32_t target, std::string* message) override;
  void ListSkills(std::int32_t index, bool inBattle, std::vector<RpgUiEntry>* out) override;
  bool UseSkill(std::int32_t user, const std::string& id, std::int32_t target, std::string* message) override;
  void EquipSlotNames(std::vector<std::string>* out) override;
  std::string EquippedIn(std::int32_t index, const std::string& slot) override;
  std::string DisplayName(const std::string& id) override;
  void ListEquipCandidates(std::int32_t index, const std::string& slot, std::vector<RpgUiEntry>* out) override;
  bool PreviewEquip(std::int32_t index, const std::string& slot, const std::string& id,
                    std::vector<std::int32_t>* before, std::vector<std::int32_t>* after) override;
  bool Equip(std::int32_t index, const std::string& slot, const std::string& id) override;
  bool CanEquip(std::int32_t index, const std::string& id) override;
  bool ListShopGoods(const std::string& shop, std::string* name, std::vector<RpgUiEntry>* out) override;
  void ListSellable(const std::string& shop, std::vector<RpgUiEntry>* out) override;
  bool Trade(const std::string& id, std::int32_t count, std::int32_t price, bool buy) override;
  std::int32_t BattlerCount(std::int32_t side) override;
  const RpgBattler* Battler(std::int32_t side, std::int32_t index) override;
  bool CanEscape() override;
  bool BattlerCanAct(std::int32_t index) override;
  std::string EnemyImage(std::int32_t index) override;

 private:
  /// The member's record; null for an index outside the party or an id
  /// without a record.
  RpgActorState* Member(std::int32_t index);
  /// A parameter with state rates; 0 when unknown.
  std::int32_t ParamValue(const RpgActorState& actor, const std::string& key);
  /// A goods or sell row of an item or a piece and its base price; false for
  /// neither.
  bool ShopRow(const std::string& id, RpgUiEntry* row, std::int32_t* basePrice);

  const RpgDatabase* m_database;
  RpgState* m_state;
  RpgBattleCore* m_battle;
  Pcg32 m_rng;
};

}  // namespace torvex::rpg
