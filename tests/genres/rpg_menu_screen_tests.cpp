// The RPG field menu on a recording draw context: window placement, the
// command rows and their results, item use with and without a target
// choice, the fallen-only targets of a revival item, the status page's
// wrap, the order change and the layers it draws on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_menu_screen.h"
#include "rpg_screen_test_dc.h"
#include "rpg_ui_test_game.h"

namespace torvex::rpg {
namespace {

using testing_screen::Keys;
using testing_screen::ScreenRecordingDc;
using S = RpgMenuState;

// Opens the menu on its own database and state, then drives it one Update at a time through the
// recording context. The menu works on these very objects, so a test may change `state` after
// opening and see the effect; a copied fixture would still point at the first one's members. An
// empty `pages` gives the six default commands, and `party` false leaves the state without
// members.
struct MenuFixture {
  RpgDatabase db = testing_game::UiGameDatabase();
  RpgState state;
  RpgMenuScreen menu;
  ScreenRecordingDc dc;
  explicit MenuFixture(const std::vector<std::string>& pages = {}, bool party = true) {
    if (party) testing_game::UiGameState(db, &state);
    menu.Open(&db, &state, pages, true);
    // Open gets no draw context, so the screen size first reaches the menu in this idle step; the
    // tests can then read window positions at once.
    Step(0);
  }
  // Passes on Update's answer, which is false once the menu has closed.
  bool Step(std::uint32_t bits) { return menu.Update(Keys(bits), 0.2f, &dc); }
  // Decides the command with the key.
  void Command(const std::string& key) {
    // `pageKeys` and `commandList` share their indices. A key that is not there leaves the cursor
    // alone, and the confirm then decides whatever row it stands on.
    for (std::size_t i = 0; i < menu.pageKeys.size(); ++i) {
      if (menu.pageKeys[i] == key) menu.commandList.SetCursor(static_cast<std::int32_t>(i));
    }
    Step(kUiNavConfirm);
  }
  // Decides the main list's row with the key.
  void Row(const std::string& key) {
    // Works on whichever list the current state has put in `mainList`; an empty key is a valid
    // match, as the row that takes equipment off has one.
    for (std::int32_t i = 0; i < menu.mainList.Count(); ++i) {
      if (menu.mainList.Items()[static_cast<std::size_t>(i)].key == key) menu.mainList.SetCursor(i);
    }
    Step(kUiNavConfirm);
  }
  // Returns the flags in row order, so one comparison checks the number of rows as well.
  std::vector<bool> Enabled(const UiMenuList& list) {
    std::vector<bool> out;
    for (const UiMenuItem& item : list.Items()) out.push_back(item.enabled);
    return out;
  }
};

TEST(RpgMenuScreen, LayoutAt1280By720) {
  MenuFixture f({"item", "skill", "equip", "status", "order", "save", "a", "b"});
  // 992 + 272 = 1264, which leaves 16 pixels to the right edge of 1280.
  EXPECT_FLOAT_EQ(f.menu.commandWindow.x, 992);
  EXPECT_FLOAT_EQ(f.menu.commandWindow.width, 272);
  // 36 pixels a row and 32 around them: 8 * 36 + 32 = 320. The gold window sits 8 below, at 344.
  EXPECT_FLOAT_EQ(f.menu.commandWindow.height, 320) << "8 commands";
  EXPECT_FLOAT_EQ(f.menu.goldWindow.y, 16 + 320 + 8);
  EXPECT_FLOAT_EQ(f.menu.partyWindow.width, 968);
  // 532.4 is 0.55 of the party window's 968, and 451.6 + 532.4 = 984 ends 8 pixels before the
  // command window.
  EXPECT_FLOAT_EQ(f.menu.targetWindow.width, 532.4f);
  EXPECT_FLOAT_EQ(f.menu.targetWindow.x, 451.6f);
  EXPECT_FLOAT_EQ(f.menu.headerWindow.y + f.menu.headerWindow.height, 120);
  EXPECT_FLOAT_EQ(f.menu.listWindow.y, 128);

  // Six commands shrink the command window and the gold window follows.
  MenuFixture six;
  EXPECT_FLOAT_EQ(six.menu.commandWindow.height, 6 * 36 + 32);
  EXPECT_FLOAT_EQ(six.menu.goldWindow.y, 16 + 248 + 8);
}

TEST(RpgMenuScreen, CommandRowsAndResults) {
  // An entry is a key, or a key and its label after a colon; `note:` has the colon but an empty
  // label and falls back to `menu_` plus the key.
  MenuFixture f({"item", "diary:Diary", "note:", "save", "order", "skill"});
  ASSERT_EQ(f.menu.commandList.Count(), 6);
  EXPECT_EQ(f.menu.commandList.Items()[0].label, "Stuff") << "the game's term";
  EXPECT_EQ(f.menu.commandList.Items()[1].label, "Diary");
  EXPECT_EQ(f.menu.pageKeys[1], "diary");
  EXPECT_EQ(f.menu.commandList.Items()[2].label, "menu_note");
  f.Command("diary");
  EXPECT_FALSE(f.menu.open);
  // A page the menu does not show itself closes it and is handed to the caller as `menu:` plus the
  // key.
  EXPECT_EQ(f.menu.result, "menu:diary");
  EXPECT_FALSE(f.Step(0));

  MenuFixture save;
  save.Command("save");
  EXPECT_EQ(save.menu.result, "menu:save");

  MenuFixture cancel;
  EXPECT_FALSE(cancel.Step(kUiNavCancel));
  // The empty result is how a caller tells a cancel from a decided command.
  EXPECT_EQ(cancel.menu.result, "");
  EXPECT_EQ(cancel.menu.state, S::Closed);

  // The menu key closes from deep inside, with the cancel sound.
  MenuFixture key;
  key.Command("equip");
  // Confirms the first member, which leads from the choice of actor to the slots.
  key.Step(kUiNavConfirm);
  ASSERT_EQ(key.menu.state, S::EquipSlots);
  EXPECT_FALSE(key.Step(kUiNavMenu));
  EXPECT_EQ(key.menu.result, "");
  EXPECT_EQ(key.dc.LastSound(), "cancel");

  // A party of one: no order change; nobody: no member pages either.
  MenuFixture one;
  one.state.party.resize(1);
  // The party shrank after opening, so the rows have to be built again before their flags can show
  // it.
  one.menu.BuildCommandList();
  EXPECT_EQ(one.Enabled(one.menu.commandList), (std::vector<bool>{true, true, true, true, false, true}));
  // Items and saving need no member and stay enabled with an empty party.
  MenuFixture nobody({}, false);
  EXPECT_EQ(nobody.Enabled(nobody.menu.commandList), (std::vector<bool>{true, false, false, false, false, true}));
}

TEST(RpgMenuScreen, ItemUseWithAndWithoutATarget) {
  MenuFixture f;
  // Both are hurt first, so that healing has an effect to measure.
  f.state.FindActor("hero")->hp = 10;
  f.state.FindActor("mage")->hp = 10;
  f.Command("item");
  ASSERT_EQ(f.menu.state, S::Items);

  f.Row("bomb");
  EXPECT_EQ(f.dc.LastSound(), "buzzer") << "an item for enemies";
  EXPECT_EQ(f.menu.state, S::Items);
  // A refused use takes nothing from the bag.
  EXPECT_EQ(f.state.ItemCount("bomb"), 2);

  f.Row("tent");
  EXPECT_EQ(f.menu.state, S::Items) << "all allies: used at once";
  EXPECT_TRUE(f.menu.popup.IsShown());
  EXPECT_EQ(f.state.ItemCount("tent"), 1);
  EXPECT_EQ(f.state.FindActor("mage")->hp, 20);
  // The confirm dismisses the popup, and the idle step after it lets the menu go on without
  // another key.
  f.Step(kUiNavConfirm);
  f.Step(0);
  EXPECT_FALSE(f.menu.popup.IsShown());

  // The last potions on the hurt hero: the target choice ends with the bag.
  f.Row("potion");
  ASSERT_EQ(f.menu.state, S::ItemTarget);
  EXPECT_EQ(f.Enabled(f.menu.targetList), (std::vector<bool>{true, true, true}));
  // Each round uses one potion, then closes its popup with a second confirm and an idle step;
  // without these the next confirm would meet the popup and not the target list.
  for (int use = 0; use < 2; ++use) {
    f.Step(kUiNavConfirm);
    ASSERT_TRUE(f.menu.popup.IsShown());
    f.Step(kUiNavConfirm);
    f.Step(0);
  }
  EXPECT_EQ(f.state.ItemCount("potion"), 0);
  EXPECT_EQ(f.state.FindActor("hero")->hp, 80);
  // With no potion left there is nothing to aim, so the menu goes back to the items by itself.
  EXPECT_EQ(f.menu.state, S::Items);

  // A revival item offers only the fallen.
  Pcg32 stream;
  AddActorState(f.db, f.state.FindActor("mage"), "dead", &stream);
  f.Row("spirit");
  ASSERT_EQ(f.menu.state, S::ItemTarget);
  EXPECT_EQ(f.Enabled(f.menu.targetList), (std::vector<bool>{false, true, false}));
  // Greyed members keep their rows, so the height still counts all three: 3 * 36 + 32 = 140.
  EXPECT_FLOAT_EQ(f.menu.targetWindow.height, 3 * 36 + 32);
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.menu.state, S::Items);
}

TEST(RpgMenuScreen, SkillTargetEndsWhenTheMpRunsOut) {
  MenuFixture f;
  // One cast takes 30 MP, 40 down to 10, so a second cannot be paid.
  f.state.FindActor("hero")->mp = 40;
  f.state.FindActor("mage")->hp = 50;
  f.Command("skill");
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.menu.state, S::Skills);
  f.Row("fire");
  EXPECT_EQ(f.dc.LastSound(), "buzzer") << "a skill for enemies";
  EXPECT_EQ(f.menu.state, S::Skills);
  f.Row("mend");
  ASSERT_EQ(f.menu.state, S::SkillTarget);
  // Moves from the caster in the first row to the mage in the second.
  f.Step(kUiNavDown);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.state.FindActor("mage")->hp, 70);
  EXPECT_EQ(f.state.FindActor("hero")->mp, 10);
  // Closes the popup of the cast; the target choice ends after it.
  f.Step(kUiNavConfirm);
  f.Step(0);
  EXPECT_EQ(f.menu.state, S::Skills) << "the skill is greyed now";
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.menu.state, S::SkillActor);
}

TEST(RpgMenuScreen, CornerButtonActsAsCancel) {
  MenuFixture f;
  f.Command("item");
  float x = 0, y = 0, w = 0, h = 0;
  CornerButtonRect(&f.dc, 24, &x, &y, &w, &h);
  // The press carries no key bits, so the change of state can come from the button alone. One
  // pixel inside the corner is enough to hit it.
  f.menu.Update(testing_screen::Press(x + 1, y + 1), 0.2f, &f.dc);
  EXPECT_EQ(f.menu.state, S::Commands);
  // On the command level the same press closes the menu, just as the cancel key does.
  EXPECT_FALSE(f.menu.Update(testing_screen::Press(x + 1, y + 1), 0.2f, &f.dc));
  EXPECT_EQ(f.menu.result, "");
}

TEST(RpgMenuScreen, ItemPagesKeepTheirCursorsAcrossOpenings) {
  MenuFixture f;
  f.Command("item");
  f.menu.mainList.SetCursor(3);
  f.Step(kUiNavRight);  // the right column: the key page
  EXPECT_EQ(f.menu.itemPage, 1);
  // The key page has a single row, so a cursor shared by both pages could not come back as 3.
  ASSERT_EQ(f.menu.mainList.Count(), 1);
  f.Step(kUiNavLeft);
  EXPECT_EQ(f.menu.itemPage, 0);
  EXPECT_EQ(f.menu.mainList.Cursor(), 3);
  f.Step(kUiNavMenu);
  // The same menu object is opened again; the cursors live in it and outlast a closing.
  f.menu.Open(&f.db, &f.state, {}, true);
  f.Command("item");
  EXPECT_EQ(f.menu.mainList.Cursor(), 3);
}

TEST(RpgMenuScreen, StatusWrapsAndOrderSwaps) {
  MenuFixture f;
  f.Command("status");
  // Row 2 is the last of three members, so one step right has to wrap.
  f.menu.partyList.SetCursor(2);
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.menu.state, S::Status);
  f.Step(kUiNavRight);
  EXPECT_EQ(f.menu.actorIndex, 0) << "from the last to the first";
  f.Step(kUiNavLeft);
  EXPECT_EQ(f.menu.actorIndex, 2);
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.menu.state, S::StatusActor);
  EXPECT_EQ(f.menu.partyList.Cursor(), 2);
  f.Step(kUiNavCancel);

  f.Command("order");
  f.menu.partyList.SetCursor(0);
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.menu.state, S::OrderSecond);
  // Cleared so that the check below sees sounds of the second choice alone.
  f.dc.sounds.clear();
  f.Step(kUiNavConfirm);  // the same member again
  EXPECT_EQ(f.state.party, (std::vector<std::string>{"hero", "mage", "lost"}));
  EXPECT_NE(f.dc.LastSound(), "buzzer");
  // Deciding the same member twice ended the pair, so this confirm picks a first member again, the
  // hero in row 0.
  f.Step(kUiNavConfirm);
  f.Step(kUiNavDown);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.state.party, (std::vector<std::string>{"mage", "hero", "lost"}));
  EXPECT_EQ(f.menu.state, S::OrderFirst);
  // The cursor stays on the second row, where the hero now stands.
  EXPECT_EQ(f.menu.partyList.Cursor(), 1);
}

TEST(RpgMenuScreen, EquipmentChoiceStartsWithTakingOff) {
  MenuFixture f;
  f.Command("equip");
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.menu.state, S::EquipSlots);
  f.Step(kUiNavDown);  // armour
  // The selected slot follows the cursor, before anything is decided.
  EXPECT_EQ(f.menu.selectedSlot, "armor");
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.menu.state, S::EquipChoice);
  ASSERT_EQ(f.menu.mainList.Count(), 2);
  // The empty key in the first row means wearing nothing.
  EXPECT_EQ(f.menu.mainList.Items()[0].key, "");
  f.Row("mail");
  EXPECT_EQ(f.state.FindActor("hero")->EquippedItem("armor"), "mail");
  EXPECT_EQ(f.menu.state, S::EquipSlots);
  EXPECT_EQ(f.menu.slotList.Items()[1].value, "Mail");
  f.Step(kUiNavConfirm);
  // Takes the mail off again, and it goes back to the bag.
  f.Row("");
  EXPECT_EQ(f.state.FindActor("hero")->EquippedItem("armor"), "");
  EXPECT_EQ(f.state.ItemCount("mail"), 2);
}

TEST(RpgMenuScreen, StatusPageDrawsOnItsLayers) {
  MenuFixture f;
  f.state.FindActor("mage")->level = 3;  // the last level of the table
  f.Command("status");
  f.menu.partyList.SetCursor(1);
  f.Step(kUiNavConfirm);
  f.Step(0);
  UiTextCache cache;
  // Update is given the same context, so earlier records are dropped and the layer check covers
  // this one Draw call.
  f.dc.draws.clear();
  f.menu.Draw(&f.dc, &cache, 13);
  ASSERT_FALSE(f.dc.draws.empty());
  for (const ScreenRecordingDc::Draw& draw : f.dc.draws) {
    EXPECT_GE(draw.layer, 13);
    EXPECT_LE(draw.layer, 22) << "the corner button on 21, its label above";
  }
  // "つぎのレベルまで -": 26 bytes at the window's x + 32, fifth line.
  EXPECT_TRUE(f.dc.DrewTextAt(26, 48, 16 + 16 + 4 * 36));
  // The name and class on the first line.
  EXPECT_TRUE(f.dc.DrewTextAt(std::string("Mage  Warrior").size(), 48, 32));
}

}  // namespace
}  // namespace torvex::rpg
