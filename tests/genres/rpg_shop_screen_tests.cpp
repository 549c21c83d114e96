// The RPG shop on a recording draw context: quantity limits from gold and
// the stack cap, the dialog's keys and pointer thirds, the trade with its
// sound and count, the cursors kept per list, cancel by the menu key, and
// the equipment hint.
#include <gtest/gtest.h>

#include <string>

#include "runtime/genres/rpg/rpg_shop_screen.h"
#include "rpg_screen_test_dc.h"
#include "rpg_ui_test_game.h"

namespace torvex::rpg {
namespace {

using testing_screen::Keys;
using testing_screen::Press;
using testing_screen::ScreenRecordingDc;
using M = RpgShopMode;

// The shop works on the live db and state: tests change gold after OpenShop and the limits follow.
// Both are declared before shop, so they are built first and destroyed after it.
struct ShopFixture {
  RpgDatabase db = testing_game::UiGameDatabase();
  RpgState state;
  RpgShopScreen shop;
  ScreenRecordingDc dc;
  ShopFixture() {
    testing_game::UiGameState(db, &state);
    EXPECT_TRUE(shop.OpenShop(&db, &state, "mart"));
    Step(Keys(0));
  }
  bool Step(const UiInputState& input) { return shop.Update(input, 0.2f, &dc); }
  bool Step(std::uint32_t bits) { return Step(Keys(bits)); }
  // From the command menu into the buy (0) or sell (1) list, onto a row.
  void EnterList(std::int32_t command, std::int32_t row) {
    // The row is set only after the confirm, because entering a list puts that list's own
    // remembered cursor into goodsList and would overwrite an earlier choice.
    shop.commandList.SetCursor(command);
    Step(kUiNavConfirm);
    shop.goodsList.SetCursor(row);
  }
};

TEST(RpgShopScreen, QuantityLimits) {
  struct Case {
    const char* what;
    std::int32_t gold, owned, row, limit;
  };
  // With the potion at 60 and a stack cap of 99, 250 gold buys 4, but owning 97 leaves room for 2,
  // and the smaller number wins. The free spirit is held back by room alone: 99 - 2 = 97.
  const Case cases[] = {
      {"gold and the stack cap", 250, 97, 0, 2},
      {"gold alone", 250, 2, 0, 4},
      {"a free item", 0, 2, 3, 97},
  };
  for (const Case& c : cases) {
    ShopFixture f;
    f.state.gold = c.gold;
    const std::string id = c.row == 0 ? "potion" : "spirit";
    // Adds the difference to what the sample state already holds, so the count ends at c.owned.
    f.state.AddItem(id, c.owned - f.state.ItemCount(id));
    f.EnterList(0, c.row);
    f.Step(kUiNavConfirm);
    ASSERT_EQ(f.shop.mode, M::Quantity) << c.what;
    EXPECT_EQ(f.shop.maxQuantity, c.limit) << c.what;
  }
  // Nothing affordable: the row is greyed and buzzes.
  ShopFixture poor;
  poor.state.gold = 10;
  poor.EnterList(0, 0);
  poor.shop.RebuildList();
  poor.Step(kUiNavConfirm);
  EXPECT_EQ(poor.shop.mode, M::Buy);
  EXPECT_EQ(poor.dc.LastSound(), "buzzer");
  // The temporary fixture already has a shop open, so an unknown id must fail there too.
  EXPECT_FALSE(ShopFixture().shop.OpenShop(&poor.db, &poor.state, "nowhere"));
}

TEST(RpgShopScreen, QuantityDialogKeysAndPointer) {
  ShopFixture f;
  f.state.gold = 0;
  f.EnterList(0, 3);  // the free spirit: limit 97
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.shop.mode, M::Quantity);
  // The quantity starts at 1. Up and down move by 10, right and left by 1, and down at 1 stays at
  // 1. Keys in one update add up: 12 + 10 - 1 = 21.
  const struct {
    std::uint32_t bits;
    std::int32_t quantity;
  } steps[] = {{kUiNavDown, 1}, {kUiNavUp, 11}, {kUiNavRight, 12}, {kUiNavUp | kUiNavLeft, 21},
               {kUiNavLeft, 20}};
  for (const auto& step : steps) {
    f.Step(step.bits);
    EXPECT_EQ(f.shop.quantity, step.quantity) << step.bits;
  }
  // From 20, seven presses reach 90; the eighth would give 100 and is cut to 97, and the rest
  // change nothing.
  for (int i = 0; i < 12; ++i) f.Step(kUiNavUp);
  EXPECT_EQ(f.shop.quantity, 97) << "stops at the limit";

  const UiWindow& q = f.shop.quantityWindow;
  const float middleY = q.y + q.height / 2;
  // Positions are fractions of the window's width: the left third takes one off, the right third
  // adds one, and the middle acts as confirm.
  f.Step(Press(q.x + 0.1f * q.width, middleY));
  EXPECT_EQ(f.shop.quantity, 96);
  f.Step(Press(q.x + 0.9f * q.width, middleY));
  EXPECT_EQ(f.shop.quantity, 97);
  f.Step(Press(q.x + 0.5f * q.width, middleY));
  EXPECT_EQ(f.shop.mode, M::Buy) << "the middle trades";
  // The 2 spirits owned plus the 97 bought fill the stack exactly. The trade counter goes up once
  // per deal, not per unit.
  EXPECT_EQ(f.state.ItemCount("spirit"), 99);
  EXPECT_EQ(f.shop.trades, 1);
}

TEST(RpgShopScreen, BuyingKeepsTheCursorAndRefreshesTheRows) {
  ShopFixture f;
  f.EnterList(0, 1);
  f.Step(kUiNavConfirm);
  f.Step(kUiNavRight);
  ASSERT_EQ(f.shop.quantity, 2);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.dc.LastSound(), "shop");
  EXPECT_EQ(f.shop.trades, 1);
  EXPECT_EQ(f.state.gold, 50);
  EXPECT_EQ(f.state.ItemCount("sword"), 4);
  EXPECT_EQ(f.shop.mode, M::Buy);
  EXPECT_EQ(f.shop.goodsList.Cursor(), 1) << "on the bought row";
  EXPECT_EQ(f.shop.goods[1].count, 4);
  // The usable flag in goods and the enabled flag in the list are separate values, so both must be
  // refreshed after a trade, also on rows that were not bought.
  EXPECT_FALSE(f.shop.goods[0].usable) << "60 for the potion with 50 left";
  EXPECT_FALSE(f.shop.goodsList.Items()[0].enabled);
}

TEST(RpgShopScreen, ListsKeepTheirCursorsAndTheMenuKeyCancels) {
  ShopFixture f;
  f.EnterList(0, 2);
  f.Step(kUiNavMenu);
  EXPECT_EQ(f.shop.mode, M::Commands);
  f.EnterList(1, 4);
  f.Step(kUiNavCancel);
  // EnterList is not used here, since its own SetCursor would hide the cursor being checked.
  f.shop.commandList.SetCursor(0);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.shop.goodsList.Cursor(), 2) << "the buy list's own cursor";
  f.Step(kUiNavCancel);
  f.shop.commandList.SetCursor(1);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.shop.goodsList.Cursor(), 4) << "the sell list's own cursor";

  // Selling: a key item buzzes; the quantity dialog goes back on the menu key.
  f.shop.goodsList.SetCursor(3);
  // Pins the row to the key item, so the buzzer below cannot come from some other row.
  ASSERT_EQ(f.shop.goods[3].id, "charm");
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.dc.LastSound(), "buzzer");
  f.shop.goodsList.SetCursor(0);
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.shop.mode, M::Quantity);
  EXPECT_EQ(f.shop.maxQuantity, 2) << "the owned count";
  f.Step(kUiNavMenu);
  EXPECT_EQ(f.shop.mode, M::Sell);
  EXPECT_EQ(f.dc.LastSound(), "cancel");
  // The first press leaves the sell list for the command menu; the second closes the shop, which
  // Update reports by returning false.
  f.Step(kUiNavMenu);
  EXPECT_TRUE(f.Step(kUiNavMenu) == false);
  EXPECT_EQ(f.shop.mode, M::Closed);
  EXPECT_EQ(f.shop.trades, 0);
}

TEST(RpgShopScreen, EquipmentHintPerMember) {
  ShopFixture f;
  f.EnterList(0, 1);  // the sword
  f.Step(0);
  UiTextCache cache;
  // Clears the record so that only text from the Draw call below can match.
  f.dc.draws.clear();
  f.shop.Draw(&f.dc, &cache, 13);
  const UiWindow& info = f.shop.infoWindow;
  const float right = info.x + info.width - 16;
  // The first member's line sits 16 + 1.5 * 36 = 70 below the window's top, and each further
  // member 36 lower. Text is right-aligned at 10 units per byte, so the six characters of "ATK +5"
  // start 60 left of the edge.
  const float first = info.y + 16 + 1.5f * 36;
  EXPECT_TRUE(f.dc.DrewTextAt(6, right - 60, first)) << "Hero: ATK +5";
  EXPECT_TRUE(f.dc.DrewTextAt(6, right - 60, first + 36)) << "Mage: ATK +5";
  // Seven kana take 21 bytes in UTF-8, so this text starts 210 left of the edge; size() counts
  // bytes, not characters.
  const std::string cant = "そうびできない";
  EXPECT_TRUE(f.dc.DrewTextAt(cant.size(), right - 10.0f * cant.size(), first + 72)) << "Lost's class is missing";
}

}  // namespace
}  // namespace torvex::rpg
