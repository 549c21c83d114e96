// What the 2D modes' UI asks of the RPG game it shows: the texts an author
// gave to the UI terms, and, for the RPG screens, the party, the bag, the
// skills, the equipment, the shops and the running battle in the form the
// screens show them, with the player's decisions carried out by the model.
// The RPG mode implements it over its database; a model that knows only
// terms answers every other question with nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

namespace rpg {
struct RpgBattler;
}  // namespace rpg

/// One row of every list a model returns.
struct RpgUiEntry {
  std::string id;
  std::string name;
  std::string description;
  std::string icon;
  std::int32_t count = 0;  ///< owned count; the MP cost in skill rows
  std::int32_t price = 0;  ///< definition, buy or sell price by list
  bool usable = true;
  bool key = false;
  bool equipment = false;
  std::int32_t scope = 2;  ///< one_enemy 0 .. dead_ally 5
  std::string slot;
};

/// What the screens show of one party member.
struct RpgActorView {
  std::string id;
  std::string name;
  std::string className;
  std::int32_t level = 1;
  std::int32_t exp = 0;
  std::int32_t next = -1;  ///< experience still needed; -1 none
  std::int32_t hp = 0, hpMax = 0;
  std::int32_t mp = 0, mpMax = 0;
  std::vector<std::string> stateNames;
};

class IRpgUiModel {
 public:
  virtual ~IRpgUiModel() = default;
  /// The game's text for a UI term key; empty when the game has none.
  virtual std::string Term(std::string_view key) = 0;
  virtual std::string CurrencyName() { return {}; }
  virtual std::int32_t Gold() { return 0; }
  virtual std::int32_t MaxItemCount() { return 99; }
  virtual std::int32_t PartySize() { return 0; }
  virtual bool GetActorView(std::int32_t /*index*/, RpgActorView* /*view*/) { return false; }
  virtual bool SwapPartyMembers(std::int32_t /*a*/, std::int32_t /*b*/) { return false; }
  virtual void ParamNames(std::vector<std::string>* out) { out->clear(); }
  virtual void ActorParams(std::int32_t /*index*/, std::vector<std::int32_t>* out) { out->clear(); }
  /// Page 0 ordinary items (and equipment outside battle), page 1 key items.
  virtual void ListInventory(std::int32_t /*page*/, bool /*inBattle*/, std::vector<RpgUiEntry>* out) {
    out->clear();
  }
  virtual std::int32_t ItemCount(const std::string& /*id*/) { return 0; }
  /// A target index naming no member: the item's own choice of targets.
  virtual bool UseItem(const std::string& /*id*/, std::int32_t /*target*/, std::string* /*message*/) {
    return false;
  }
  virtual void ListSkills(std::int32_t /*index*/, bool /*inBattle*/, std::vector<RpgUiEntry>* out) { out->clear(); }
  virtual bool UseSkill(std::int32_t /*user*/, const std::string& /*id*/, std::int32_t /*target*/,
                        std::string* /*message*/) {
    return false;
  }
  virtual void EquipSlotNames(std::vector<std::string>* out) { out->clear(); }
  virtual std::string EquippedIn(std::int32_t /*index*/, const std::string& /*slot*/) { return {}; }
  virtual std::string DisplayName(const std::string& id) { return id; }
  virtual void ListEquipCandidates(std::int32_t /*index*/, const std::string& /*slot*/,
                                   std::vector<RpgUiEntry>* out) {
    out->clear();
  }
  /// Parameters without state rates now and with the piece in the slot.
  virtual bool PreviewEquip(std::int32_t /*index*/, const std::string& /*slot*/, const std::string& /*id*/,
                            std::vector<std::int32_t>* before, std::vector<std::int32_t>* after) {
    before->clear();
    after->clear();
    return false;
  }
  /// An empty id takes the slot's piece off.
  virtual bool Equip(std::int32_t /*index*/, const std::string& /*slot*/, const std::string& /*id*/) {
    return false;
  }
  virtual bool CanEquip(std::int32_t /*index*/, const std::string& /*id*/) { return false; }
  virtual bool ListShopGoods(const std::string& /*shop*/, std::string* name, std::vector<RpgUiEntry>* out) {
    name->clear();
    out->clear();
    return false;
  }
  virtual void ListSellable(const std::string& /*shop*/, std::vector<RpgUiEntry>* out) { out->clear(); }
  /// All or nothing; `buy` false sells.
  virtual bool Trade(const std::string& /*id*/, std::int32_t /*count*/, std::int32_t /*price*/, bool /*buy*/) {
    return false;
  }
  /// Side 0 the party, any other the enemies; nothing without a battle.
  virtual std::int32_t BattlerCount(std::int32_t /*side*/) { return 0; }
  virtual const rpg::RpgBattler* Battler(std::int32_t /*side*/, std::int32_t /*index*/) { return nullptr; }
  virtual bool CanEscape() { return false; }
  /// The party member acts on its own command this turn (alive, neither
  /// unable to act nor confused).
  virtual bool BattlerCanAct(std::int32_t /*index*/) { return false; }
  virtual std::string EnemyImage(std::int32_t /*index*/) { return {}; }
};

}  // namespace torvex
