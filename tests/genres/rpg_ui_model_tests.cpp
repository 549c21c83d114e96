// The RPG screens' model: terms, actor views, inventory and skill rows with
// their usable flags, equipment with its rules and preview, party order,
// shop goods and sell prices, trades that are all or nothing, and the
// battle pass-through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpg/rpg_ui_db_model.h"
#include "rpg_ui_test_game.h"

namespace torvex::rpg {
namespace {

// Builds a small game in memory and checks what RpgUiDbModel shows of it and how its actions
// change it. The model works through pointers to the fixture's own database and state, so a test
// can edit the state directly and the next model call sees the edit. Listing calls refill a vector
// of rows, which Row then searches by id. Actions such as Equip and Trade return a bool, and
// comparing the state with an earlier copy shows that a refusal or a no-op left nothing behind.
struct UiModelFixture {
  RpgDatabase db = testing_game::UiGameDatabase();
  RpgState state;
  RpgUiDbModel model{&db, &state, nullptr};
  UiModelFixture() { testing_game::UiGameState(db, &state); }
  // The lookup result is dereferenced unchecked, so the id must belong to an actor already in the
  // state.
  RpgActorState& Actor(const std::string& id) { return *state.FindActor(id); }
  // The pointer leads into `rows` and is stale once a list call refills that vector; null means
  // the id is not listed.
  const RpgUiEntry* Row(const std::vector<RpgUiEntry>& rows, const std::string& id) {
    for (const RpgUiEntry& row : rows) {
      if (row.id == id) return &row;
    }
    return nullptr;
  }
};

TEST(RpgUiModel, TermsNamesAndActorViews) {
  UiModelFixture f;
  EXPECT_EQ(f.model.Term("hp"), "") << "a text spelled like its key is no text";
  EXPECT_EQ(f.model.Term("menu_item"), "Stuff");
  EXPECT_EQ(f.model.Term("nothing"), "");
  EXPECT_EQ(f.model.DisplayName("mail"), "Mail");
  EXPECT_EQ(f.model.DisplayName("mute"), "Mute");
  EXPECT_EQ(f.model.DisplayName("zzz"), "zzz");

  f.Actor("hero").states.push_back({"mute", 0});
  // No state row has the id "gone", so the view shows the id itself in place of a name.
  f.Actor("hero").states.push_back({"gone", 0});
  // Level 2 needs 10 experience in total, so 4 leaves 6 to go.
  f.Actor("hero").exp = 4;
  RpgActorView view;
  ASSERT_TRUE(f.model.GetActorView(0, &view));
  EXPECT_EQ(view.name, "Hero");
  EXPECT_EQ(view.className, "Warrior");
  EXPECT_EQ(view.next, 6);
  EXPECT_EQ(view.hpMax, 100);
  EXPECT_EQ(view.stateNames, (std::vector<std::string>{"Mute", "gone"}));

  // Lost names the class "nowhere", which the class table does not have.
  ASSERT_TRUE(f.model.GetActorView(2, &view));
  EXPECT_EQ(view.className, "");
  EXPECT_EQ(view.next, -1) << "an actor without a class has no next level";
  // The experience table ends at level 3, so there is no row for level 4 to count towards.
  f.Actor("mage").level = 3;
  ASSERT_TRUE(f.model.GetActorView(1, &view));
  EXPECT_EQ(view.next, -1) << "beyond the experience table";

  // The marker name shows that a refused index leaves the caller's view as it was.
  view.name = "kept";
  EXPECT_FALSE(f.model.GetActorView(3, &view));
  EXPECT_FALSE(f.model.GetActorView(-1, &view));
  EXPECT_EQ(view.name, "kept");
}

TEST(RpgUiModel, BattleSuppliesHpAndMpOnlyForTheSameActor) {
  UiModelFixture f;
  RpgBattleCore battle;
  battle.party.resize(2);
  battle.party[0].id = "hero";
  battle.party[0].hp = 7;
  // Party place 1 belongs to "mage", so this battler's 3 HP must not be shown for her; the view
  // falls back to the 100 in the state.
  battle.party[1].id = "someone";
  battle.party[1].hp = 3;
  battle.canEscape = true;
  RpgUiDbModel model(&f.db, &f.state, &battle);
  RpgActorView view;
  ASSERT_TRUE(model.GetActorView(0, &view));
  EXPECT_EQ(view.hp, 7);
  ASSERT_TRUE(model.GetActorView(1, &view));
  EXPECT_EQ(view.hp, 100);
  EXPECT_EQ(model.BattlerCount(0), 2);
  EXPECT_EQ(model.BattlerCount(1), 0);
  EXPECT_EQ(model.Battler(0, 1)->id, "someone");
  EXPECT_EQ(model.Battler(0, 2), nullptr);
  EXPECT_TRUE(model.CanEscape());
  // The fixture's model was given a null battle, which reads as no escape and no battlers.
  EXPECT_FALSE(f.model.CanEscape());
  EXPECT_EQ(f.model.Battler(0, 0), nullptr);
}

TEST(RpgUiModel, InventoryAndSkillRows) {
  UiModelFixture f;
  std::vector<RpgUiEntry> rows;
  f.model.ListInventory(1, false, &rows);
  ASSERT_EQ(rows.size(), 1u) << "page 1 lists key items only, never equipment";
  EXPECT_EQ(rows[0].id, "charm");
  EXPECT_FALSE(rows[0].usable) << "a key item is never usable";

  struct Case {
    const char* id;
    bool inBattle, listed, usable;
  };
  // "tent" works only in the field and "flare" only in battle. Equipment is listed outside battle
  // but is not usable from the bag, and the key item "charm" stays off page 0.
  const Case cases[] = {
      {"potion", false, true, true}, {"tent", false, true, true},   {"tent", true, true, false},
      {"flare", false, true, false}, {"flare", true, true, true},   {"sword", false, true, false},
      {"sword", true, false, false}, {"charm", false, false, false},
  };
  for (const Case& c : cases) {
    f.model.ListInventory(0, c.inBattle, &rows);
    const RpgUiEntry* row = f.Row(rows, c.id);
    // An assertion, since the row is read below; an expected absence passes here and is skipped by
    // the null check.
    ASSERT_EQ(row != nullptr, c.listed) << c.id << " in battle " << c.inBattle;
    if (row != nullptr) {
      EXPECT_EQ(row->usable, c.usable) << c.id << " in battle " << c.inBattle;
    }
  }
  f.model.ListInventory(0, false, &rows);
  EXPECT_EQ(f.Row(rows, "sword")->slot, "weapon");
  EXPECT_EQ(f.Row(rows, "potion")->description, "Heals 30");

  // The class teaches all three skills at level 1. A skill row's count carries its MP cost, 4 for
  // "fire", and 20 MP cannot pay the 30 of "mend".
  f.model.ListSkills(0, false, &rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(f.Row(rows, "fire")->usable);
  EXPECT_EQ(f.Row(rows, "fire")->count, 4);
  EXPECT_FALSE(f.Row(rows, "mend")->usable) << "30 MP with 20";
  f.Actor("hero").states.push_back({"mute", 0});
  f.model.ListSkills(0, false, &rows);
  EXPECT_FALSE(f.Row(rows, "fire")->usable) << "no_magic greys magical skills";
  EXPECT_TRUE(f.Row(rows, "cut")->usable);
}

TEST(RpgUiModel, EquipmentFollowsTheEquipRules) {
  UiModelFixture f;
  std::vector<RpgUiEntry> rows;
  // Both weapons in the bag are candidates; one the class cannot wear is listed but greyed instead
  // of hidden.
  f.model.ListEquipCandidates(0, "weapon", &rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(f.Row(rows, "sword")->usable);
  EXPECT_FALSE(f.Row(rows, "rod")->usable) << "another class's weapon";
  EXPECT_FALSE(f.model.Equip(0, "weapon", "rod"));
  EXPECT_FALSE(f.model.Equip(0, "armor", "sword")) << "a weapon does not go into the armour slot";
  EXPECT_EQ(f.model.EquippedIn(0, "armor"), "");

  std::vector<std::int32_t> before, after;
  // Index 0 is maximum HP: 100 from the class, plus 40 from the mail.
  ASSERT_TRUE(f.model.PreviewEquip(0, "armor", "mail", &before, &after));
  EXPECT_EQ(before[0], 100);
  EXPECT_EQ(after[0], 140);
  EXPECT_EQ(f.model.EquippedIn(0, "armor"), "") << "the preview changes nothing";

  ASSERT_TRUE(f.model.Equip(0, "armor", "mail"));
  EXPECT_EQ(f.state.ItemCount("mail"), 1);
  // Filled to the raised maximum, so that taking the mail off later has something to cut.
  f.Actor("hero").hp = 140;
  // Copy of the whole state, so the two no-op calls below are checked for side effects in the bag
  // and HP too.
  const RpgState worn = f.state;
  EXPECT_TRUE(f.model.Equip(0, "armor", "mail")) << "the piece already worn";
  EXPECT_EQ(f.state, worn);
  EXPECT_TRUE(f.model.Equip(0, "head", "")) << "taking off from an empty slot";
  EXPECT_EQ(f.state, worn);
  // The piece goes back to the bag, 1 to 2, and HP drops from 140 to 100.
  ASSERT_TRUE(f.model.Equip(0, "armor", ""));
  EXPECT_EQ(f.state.ItemCount("mail"), 2);
  EXPECT_EQ(f.Actor("hero").hp, 100) << "HP follows the lower maximum";
}

TEST(RpgUiModel, PartyOrder) {
  UiModelFixture f;
  EXPECT_TRUE(f.model.SwapPartyMembers(1, 1));
  EXPECT_EQ(f.state.party, (std::vector<std::string>{"hero", "mage", "lost"}));
  EXPECT_TRUE(f.model.SwapPartyMembers(0, 2));
  EXPECT_EQ(f.state.party, (std::vector<std::string>{"lost", "mage", "hero"}));
  EXPECT_FALSE(f.model.SwapPartyMembers(0, 3));
  EXPECT_FALSE(f.model.SwapPartyMembers(-1, 0));
}

TEST(RpgUiModel, ShopGoodsSellPricesAndTrades) {
  UiModelFixture f;
  std::string name;
  std::vector<RpgUiEntry> rows;
  ASSERT_TRUE(f.model.ListShopGoods("mart", &name, &rows));
  EXPECT_EQ(name, "Mart");
  // Five goods are written, but "nothing" has no row; the rest keep their order, so "pebble" is at
  // index 2.
  ASSERT_EQ(rows.size(), 4u) << "an id of neither table is skipped";
  EXPECT_EQ(rows[0].price, 60);
  EXPECT_TRUE(rows[0].usable);
  EXPECT_EQ(rows[1].slot, "weapon");
  f.state.gold = 59;
  // A row's usable flag follows the gold held when the list was made, so it must be listed again
  // after gold changes.
  ASSERT_TRUE(f.model.ListShopGoods("mart", &name, &rows));
  EXPECT_FALSE(rows[0].usable) << "59 G for 60";
  EXPECT_TRUE(rows[2].usable);
  f.state.gold = 250;
  // A shop without goods is still found; an unknown shop returns false and clears the name.
  EXPECT_TRUE(f.model.ListShopGoods("empty", &name, &rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(f.model.ListShopGoods("nowhere", &name, &rows));
  EXPECT_EQ(name, "");

  f.state.AddItem("pebble", 3);
  f.model.ListSellable("nowhere", &rows);
  EXPECT_EQ(f.Row(rows, "potion")->price, 30) << "an unknown shop buys at 50 %";
  // Half of 1 rounds down to 0, and a piece worth 0 cannot be sold.
  EXPECT_EQ(f.Row(rows, "pebble")->price, 0);
  EXPECT_FALSE(f.Row(rows, "pebble")->usable);
  EXPECT_FALSE(f.Row(rows, "charm")->usable);

  const RpgState start = f.state;
  // 2 x 1073741824 is 2147483648; in 32 bits it would wrap to a negative total and look
  // affordable.
  EXPECT_FALSE(f.model.Trade("potion", 2, 1073741824, true)) << "the total passes 2^31 - 1";
  f.state.AddItem("potion", 96);
  // 98 + 2 would be 100. AddItem would cap that at 99, but a purchase is refused so that no paid
  // piece is lost.
  EXPECT_FALSE(f.model.Trade("potion", 2, 1, true)) << "98 owned";
  // Puts the count back to 2, so the comparison with `start` covers just the refused trades.
  f.state.AddItem("potion", -96);
  EXPECT_FALSE(f.model.Trade("potion", 0, 1, true));
  EXPECT_FALSE(f.model.Trade("potion", 1, -1, true));
  EXPECT_FALSE(f.model.Trade("potion", 5, 60, true)) << "300 G with 250";
  EXPECT_FALSE(f.model.Trade("potion", 3, 30, false)) << "only 2 to sell";
  EXPECT_EQ(f.state, start);

  EXPECT_TRUE(f.model.Trade("potion", 2, 60, true));
  EXPECT_EQ(f.state.gold, 130);
  EXPECT_EQ(f.state.ItemCount("potion"), 4);
  // Selling 4 at 30 returns the 120 spent above, and the emptied stack counts as 0.
  EXPECT_TRUE(f.model.Trade("potion", 4, 30, false));
  EXPECT_EQ(f.state.gold, 250);
  EXPECT_EQ(f.state.ItemCount("potion"), 0);
}

}  // namespace
}  // namespace torvex::rpg
