// The RPG battle screen on a recording draw context: the enemy row and the
// party columns by count, the fallen colour and the relayout; one member's
// command input by keys, pointer, touch and the corner button; the event
// queue's waits by speed, its skips, the fading numbers and the flash; and a
// battle core driven through the screen's commands and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpg/rpg_battle_screen.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "rpg_battle_test_game.h"
#include "rpg_screen_test_dc.h"

namespace torvex::rpg {
namespace {

using testing_screen::Keys;
using testing_screen::Press;
using testing_screen::ScreenRecordingDc;
using BattleState = RpgBattleScreenState;

// Steps the battle screen in fixed time slices and checks its public state, the recorded draws and
// the sounds. In all tests but the last a model without rules supplies the battlers and lists, the
// screen turns input into commands, and the recording context collects what was drawn or played.
// Expected positions are worked out for 1280 by 720 at text size 24, where a line is 36 high,
// unless a test changes the size. The last test uses a real battle core: the screen's commands go
// to the core, and the core's log comes back as events. The helper here gives a scope as the
// integer that the list rows hold.
constexpr std::int32_t BattleScopeCode(RpgScope scope) { return static_cast<std::int32_t>(scope); }

// A battle as the screen's model shows it, without rules.
class FakeBattleModel final : public IRpgUiModel {
 public:
  // The screen keeps displays of its own, so a test that changes these battlers calls Refresh to
  // bring the change across, except where the delay itself is being tested.
  std::vector<RpgBattler> party, enemies;
  std::vector<RpgUiEntry> skills, bag;
  std::map<std::string, std::string> terms;
  bool escape = true;
  std::vector<bool> canAct;

  // A key that no test has set gives an empty text, and the screen then falls back on wording of
  // its own. The view is copied into a string because this map's default comparison cannot look up
  // a string_view.
  std::string Term(std::string_view key) override {
    const auto found = terms.find(std::string(key));
    return found != terms.end() ? found->second : std::string();
  }
  // Both lists ignore their first two arguments and replace the output, so the rows reach the
  // screen with exactly the scope and usable flag that a test gave them.
  void ListInventory(std::int32_t, bool, std::vector<RpgUiEntry>* out) override { *out = bag; }
  void ListSkills(std::int32_t, bool, std::vector<RpgUiEntry>* out) override { *out = skills; }
  std::int32_t BattlerCount(std::int32_t side) override {
    return static_cast<std::int32_t>((side == 0 ? party : enemies).size());
  }
  // Side 0 is the party and any other value means the enemies. An index outside the list, such as
  // -1 or 9, gives null. The pointer leads into the vector itself, so adding a battler to that
  // side can leave it dangling.
  const RpgBattler* Battler(std::int32_t side, std::int32_t index) override {
    const std::vector<RpgBattler>& list = side == 0 ? party : enemies;
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)]
                                                                        : nullptr;
  }
  std::vector<std::string> images;  ///< each enemy's sprite, as its table row names it
  // The list may be shorter than the enemy row: an enemy past its end has an empty sprite name, so
  // a fixture that sets no images draws boxes for all its enemies.
  std::string EnemyImage(std::int32_t index) override {
    const auto at = static_cast<std::size_t>(index);
    return index >= 0 && at < images.size() ? images[at] : std::string();
  }
  bool CanEscape() override { return escape; }
  // An entry in canAct wins over hp. With {false, true, true} member 0 cannot act although it has
  // 30 hp; with the list empty, as it is by default, a member can act while its hp is above 0.
  bool BattlerCanAct(std::int32_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < canAct.size() ? canAct[static_cast<std::size_t>(index)]
                                                                         : party[static_cast<std::size_t>(index)].hp > 0;
  }
};

// The numbers matter to the tests: 30 of 50 leaves room for a heal to reach the maximum, and the
// MP values fix the length of the line that the fallen colour test searches for by width.
RpgBattler BattleScreenBattler(std::int32_t side, const std::string& name, std::int32_t hp) {
  RpgBattler b;
  b.side = side;
  b.name = name;
  b.hp = hp;
  b.hpMax = 50;
  b.mp = 7;
  b.mpMax = 9;
  return b;
}

struct BattleScreenFixture {
  FakeBattleModel model;
  RpgBattleScreen screen;
  ScreenRecordingDc dc;
  UiTextCache cache;

  explicit BattleScreenFixture(std::int32_t members = 3, std::int32_t foes = 2) {
    for (std::int32_t i = 0; i < members; ++i) model.party.push_back(BattleScreenBattler(0, "P" + std::to_string(i), 30));
    for (std::int32_t i = 0; i < foes; ++i) model.enemies.push_back(BattleScreenBattler(1, "E" + std::to_string(i), 20));
    // The rows differ where the tests need it. Fire costs 12 and can be used while heal cannot,
    // and the two items have different scopes, so deciding on the second one leads to targeting
    // the fallen.
    model.skills = {{"fire", "Fire", "", "", 12, 0, true, false, false, 0, ""},
                    {"heal", "Heal", "", "", 3, 0, false, false, false, 2, ""}};
    model.bag = {{"potion", "Potion", "", "", 3, 0, true, false, false, 2, ""},
                 {"phoenix", "Phoenix", "", "", 1, 0, true, false, false, 5, ""}};
    // Comes last, since the screen takes its battlers from the model and the lists above must
    // already be filled.
    Reset();
  }
  // Reset is given no draw context, so the step after it is the first time the screen meets one
  // and can learn its size.
  void Reset() {
    screen.Reset(&model, "");
    Step(Keys(0), 0.2f);  // the windows open
  }
  void Step(const UiInputState& input, float dt = 0.05f) { screen.Update(input, dt, &dc); }
  void Step(std::uint32_t bits) { Step(Keys(bits)); }
  // The old draws are dropped first, so a count covers one frame only. The base layer is 13, and
  // the tests find things by their distance from it: enemy boxes on 14, names on 15, damage
  // numbers on 19 and the flash on 20.
  void DrawFrame() {
    dc.draws.clear();
    screen.Draw(&dc, &cache, 13);
  }
  // A command of the member through its menu: the command row, then decide.
  void Choose(std::int32_t member, std::int32_t row) {
    screen.BeginActorInput(member);
    // The cursor is placed directly and only the decide goes through an update. The rows are 0
    // attack, 1 skill, 2 item, 3 guard and, for the member who is offered it, 4 escape.
    screen.commandList.SetCursor(row);
    Step(kUiNavConfirm);
  }
  std::vector<std::string> CommandKeys() const {
    std::vector<std::string> keys;
    for (const UiMenuItem& item : screen.commandList.Items()) keys.push_back(item.key);
    return keys;
  }
  void CentreOfEnemy(std::int32_t i, float* x, float* y) const {
    float ex = 0, ey = 0, w = 0, h = 0;
    screen.EnemyRect(i, &ex, &ey, &w, &h);
    *x = ex + w / 2;
    *y = ey + h / 2;
  }
};

// Text draws of `bytes` bytes near (x, y) (10 pixels a byte wide).
std::vector<ScreenRecordingDc::Draw> BattleTextsAt(const ScreenRecordingDc& dc, std::size_t bytes, float x, float y) {
  std::vector<ScreenRecordingDc::Draw> found;
  for (const auto& d : dc.draws) {
    // The width stands in for the text: a two-byte name such as P0 is 20 wide. Widths are whole
    // multiples of 10 and compare exactly, while positions carry fractions such as 2.4 and need
    // the tolerance.
    if (d.kind == 'r' && d.width == 10.0f * static_cast<float>(bytes) && std::fabs(d.x - x) < 0.01f &&
        std::fabs(d.y - y) < 0.01f) {
      found.push_back(d);
    }
  }
  return found;
}

TEST(RpgBattleScreenLayout, EnemyRowShrinksItsSlotsToFitAndStaysCentred) {
  struct Case {
    std::int32_t enemies;
    float slot, width, firstX;
  };
  // 1280 wide, text size 24: enemies of 144 in slots of 168 until the row
  // passes 1216 pixels.
  const Case cases[] = {
      {1, 168, 144, 568}, {6, 168, 144, 148}, {8, 152, 144, 36}, {10, 121.6f, 117.6f, 34}};
  // Eight enemies would need 8 x 168 = 1344, so the slot becomes 1216 / 8 = 152, which still holds
  // a full box of 144. The row is then 7 x 152 + 144 = 1208 wide and starts at (1280 - 1208) / 2 =
  // 36. With ten the slot of 121.6 is narrower than a box, so the box shrinks to 117.6, 4 less
  // than its slot.
  for (const Case& c : cases) {
    BattleScreenFixture f(1, c.enemies);
    float x0 = 0, y0 = 0, w0 = 0, h0 = 0, x1 = 0, y1 = 0, w1 = 0, h1 = 0;
    f.screen.EnemyRect(0, &x0, &y0, &w0, &h0);
    f.screen.EnemyRect(c.enemies - 1, &x1, &y1, &w1, &h1);
    EXPECT_NEAR(w0, c.width, 1e-3) << c.enemies;
    // Only the width gives way in a crowded row; the height stays 144 with ten enemies as well.
    EXPECT_EQ(h0, 144) << c.enemies;
    EXPECT_NEAR(x0, c.firstX, 1e-3) << c.enemies;
    // With one enemy both rectangles are the same and the expected distance is 0, so that case
    // tests just the size and the centring.
    EXPECT_NEAR(x1 - x0, c.slot * static_cast<float>(c.enemies - 1), 1e-3) << c.enemies;
    EXPECT_NEAR(1280 - (x1 + w1), x0, 1e-3) << "centred: " << c.enemies;
    EXPECT_EQ(y0, f.screen.statusWindow.y - 24 - 144);
  }
}

TEST(RpgBattleScreenLayout, PartyColumnsAndTheFallenColour) {
  // The status window is 16 px in, 1248 wide; its inner width is 1216.
  const struct {
    std::int32_t members;
    float column;
  } cases[] = {{1, 304}, {4, 304}, {5, 243.2f}};
  // A column is never wider than a quarter of the inner width, 1216 / 4 = 304, so a lone member
  // does not stretch over the window. Five members share it evenly, 1216 / 5 = 243.2 each.
  for (const auto& c : cases) {
    BattleScreenFixture f(c.members, 1);
    f.DrawFrame();
    const float t = f.screen.statusWindow.y + 16;
    // The text is 24 x 1.3 = 31.2 high in a line of 36, so it starts 2.4 below the top of the
    // line.
    const float g = (36 - 24 * 1.3f) / 2;
    // Window edge, padding, the columns before the last member and 8 pixels of inset: for five
    // members 16 + 16 + 4 x 243.2 + 8 = 1012.8.
    const float lastX = 16 + 16 + static_cast<float>(c.members - 1) * c.column + 8;
    EXPECT_EQ(BattleTextsAt(f.dc, 2, lastX, t + g).size(), 1u) << c.members;
  }
  BattleScreenFixture f(2, 1);
  f.model.party[1].hp = 0;
  f.screen.Refresh();
  f.DrawFrame();
  const float t = f.screen.statusWindow.y + 16, g = (36 - 24 * 1.3f) / 2;
  const std::uint32_t fallen = 0xFFFF8080u;  // #8080FF
  // The three offsets are the name, HP and MP lines. Their lengths are 2 bytes for P1, then 7 and
  // 6 for a member with 0 of 50 HP and 7 of 9 MP; other values could change the widths being
  // searched for.
  for (float line : {0.0f, 36.0f, 72.0f}) {
    const auto drawn = BattleTextsAt(f.dc, line == 0 ? 2 : line == 36 ? 7 : 6, 16 + 16 + 304 + 8, t + line + g);
    ASSERT_EQ(drawn.size(), 1u) << line;
    EXPECT_EQ(drawn[0].colour, fallen) << "name, HP and MP lines";
  }
  // The living neighbour stays white, so the colour is chosen for each member and not for the
  // window as a whole.
  ASSERT_EQ(BattleTextsAt(f.dc, 2, 16 + 16 + 8, t + g).size(), 1u);
  EXPECT_EQ(BattleTextsAt(f.dc, 2, 16 + 16 + 8, t + g)[0].colour, 0xFFFFFFFFu);
}

TEST(RpgBattleScreenLayout, FirstResetLaysOutFor720pAndANewContextSizeRelays) {
  BattleScreenFixture f;
  EXPECT_EQ(f.screen.width, 1280);
  // Three lines of 36 and 32 of padding make the window 140 high, so its top is at 720 - 16 - 140
  // = 564.
  EXPECT_EQ(f.screen.statusWindow.y, 720 - 16 - (3 * 36 + 32));
  f.dc.width = 1920;
  f.dc.height = 1080;
  // The size is read from the context during an update, so the new one has no effect on the layout
  // until this step.
  f.Step(Keys(0));
  EXPECT_EQ(f.screen.width, 1920);
  EXPECT_EQ(f.screen.statusWindow.y, 1080 - 16 - (3 * 36 + 32));
  EXPECT_EQ(f.screen.messageWindow.width, 1920 - 32);
  // A text size change lays out again at once.
  f.screen.SetTextSize(0);
  // A size of 0 is not taken literally but gives the default of 24. At 32 a line is 48 high, the
  // window 176, and its top moves to 1080 - 16 - 176 = 888.
  EXPECT_EQ(f.screen.textSize, 24);
  f.screen.SetTextSize(32);
  EXPECT_EQ(f.screen.statusWindow.y, 1080 - 16 - (3 * 48 + 32));
}

TEST(RpgBattleScreenLayout, MessageShowsTwoLinesAndTheBackButtonOnlyWhileAsking) {
  BattleScreenFixture f;
  // The first break is a backslash followed by the letter n, the second a real newline; both have
  // to split the message.
  f.screen.message = "one\\ntwo\nthree";
  f.DrawFrame();
  const float top = 16 + 16 + (36 - 24 * 1.3f) / 2;
  EXPECT_EQ(BattleTextsAt(f.dc, 3, 48, top).size(), 1u);
  EXPECT_EQ(BattleTextsAt(f.dc, 3, 48, top + 36).size(), 1u);
  EXPECT_TRUE(BattleTextsAt(f.dc, 5, 48, top + 72).empty()) << "at most two lines";
  // The button is recognised by its fill colour, so this lambda must change along with that
  // colour.
  const auto backFills = [&] {
    return std::count_if(f.dc.draws.begin(), f.dc.draws.end(),
                         [](const auto& d) { return d.kind == 'f' && d.colour == 0xBF382820u; });
  };
  EXPECT_EQ(backFills(), 0);
  f.screen.BeginActorInput(0);
  f.DrawFrame();
  EXPECT_EQ(backFills(), 1);
}

TEST(RpgBattleScreenInput, CancelOnTheFirstMenuOnlySoundsAndOnALaterOneStepsBack) {
  BattleScreenFixture f;
  f.screen.BeginActorInput(0);
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.dc.sounds, std::vector<std::string>{"cancel"});
  EXPECT_EQ(f.screen.state, BattleState::Command);
  RpgBattleCommand command;
  // Starts as true so that the false below proves that TakeCommand writes the flag even when it
  // has no command to hand over.
  bool back = true;
  EXPECT_FALSE(f.screen.TakeCommand(&command, &back));
  EXPECT_FALSE(back);

  // Unlike member 0, this member has others before it, so the same cancel key now produces a
  // result: the back flag together with an empty command.
  f.screen.BeginActorInput(2);
  EXPECT_EQ(f.screen.message, "P2 は どうする？");
  f.Step(kUiNavCancel);
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_TRUE(back);
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandNone, "", 1, -1}));
  EXPECT_EQ(f.screen.actor, -1);
  EXPECT_FALSE(f.screen.TakeCommand(&command, &back)) << "handed over once";
}

TEST(RpgBattleScreenInput, CommandsGuardEscapeAndTheListRows) {
  BattleScreenFixture f;
  f.screen.BeginActorInput(1);
  // Member 1 gets no escape row, because member 0 can act and the row goes to the first member who
  // can.
  EXPECT_EQ(f.CommandKeys(), (std::vector<std::string>{"attack", "skill", "item", "guard"}));
  EXPECT_EQ(f.screen.commandWindow.height, 4 * 36 + 32) << "fitted to its items";
  // Four rows make the window 4 x 36 + 32 = 176 high, and it stands 8 above the status window: 564
  // - 8 - 176 = 380.
  EXPECT_EQ(f.screen.commandWindow.y, f.screen.statusWindow.y - 8 - (4 * 36 + 32));
  f.Step(Keys(0));
  f.screen.commandList.SetCursor(3);
  f.Step(kUiNavConfirm);
  RpgBattleCommand command;
  bool back = false;
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandGuard, "", 0, 1})) << "guard targets the member itself";

  f.Choose(0, 4);
  EXPECT_EQ(f.CommandKeys().back(), "escape");
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandEscape, "", 1, -1}));

  // Member 0 cannot act: the first who can offers escape instead.
  f.model.canAct = {false, true, true};
  // The rows are built when the menu opens, so each change of canAct or escape is followed by a
  // new BeginActorInput before the rows are counted.
  f.screen.BeginActorInput(0);
  EXPECT_EQ(f.CommandKeys().size(), 4u);
  f.screen.BeginActorInput(1);
  EXPECT_EQ(f.CommandKeys().back(), "escape");
  f.model.escape = false;
  f.screen.BeginActorInput(1);
  EXPECT_EQ(f.CommandKeys().size(), 4u);

  // Skills show the MP cost, items a colon and the count; an unusable skill
  // is greyed and buzzes; no usable item disables the item command.
  f.Choose(0, 1);
  ASSERT_EQ(f.screen.state, BattleState::SkillList);
  EXPECT_EQ(f.screen.choiceList.Items()[0].value, "12");
  EXPECT_FALSE(f.screen.choiceList.Items()[1].enabled);
  // The cursor may rest on a disabled row; it is the decide that is refused, with a buzzer and the
  // list left open.
  f.screen.choiceList.SetCursor(1);
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.dc.LastSound(), "buzzer");
  EXPECT_EQ(f.screen.state, BattleState::SkillList);
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.screen.state, BattleState::Command);
  f.Choose(0, 2);
  ASSERT_EQ(f.screen.state, BattleState::ItemList);
  EXPECT_EQ(f.screen.choiceList.Items()[0].value, ":3");
  // The two commands are disabled by different routes: the bag still has rows but none is usable,
  // while the skill list is empty.
  for (RpgUiEntry& row : f.model.bag) row.usable = false;
  f.model.skills.clear();
  f.screen.BeginActorInput(0);
  EXPECT_FALSE(f.screen.commandList.Items()[1].enabled);
  EXPECT_FALSE(f.screen.commandList.Items()[2].enabled);
}

TEST(RpgBattleScreenInput, TargetsByScope) {
  struct Case {
    std::int32_t scope;
    BattleState state;        // Idle: finished at once
    RpgBattleCommand finished;
  };
  // A whole side is given as index -1, so the first two cases differ only in the side. User names
  // member 1, who is casting. For 9 the screen has no target rule, so the list stays open and no
  // command is made.
  const Case cases[] = {
      {BattleScopeCode(RpgScope::AllEnemies), BattleState::Idle, {kRpgCommandSkill, "fire", 1, -1}},
      {BattleScopeCode(RpgScope::AllAllies), BattleState::Idle, {kRpgCommandSkill, "fire", 0, -1}},
      {BattleScopeCode(RpgScope::User), BattleState::Idle, {kRpgCommandSkill, "fire", 0, 1}},
      {BattleScopeCode(RpgScope::OneAlly), BattleState::TargetAlly, {}},
      {9, BattleState::SkillList, {}},
  };
  for (const Case& c : cases) {
    BattleScreenFixture f;
    // Changed before Choose opens the list, so that the screen reads the row with the new scope.
    // Cursor 0 is fire, and the decide after Choose picks it.
    f.model.skills[0].scope = c.scope;
    f.Choose(1, 1);
    f.Step(kUiNavConfirm);
    EXPECT_EQ(f.screen.state, c.state) << c.scope;
    RpgBattleCommand command;
    bool back = false;
    EXPECT_EQ(f.screen.TakeCommand(&command, &back), c.state == BattleState::Idle) << c.scope;
    if (c.state == BattleState::Idle) {
      EXPECT_EQ(command, c.finished) << c.scope;
    }
    if (c.state == BattleState::TargetAlly) {
      EXPECT_EQ(f.screen.targetCursor, 1) << "starts on the member";
    }
  }

  // Dead allies: with nobody fallen member 0 can still be confirmed; the
  // keys only move between the fallen.
  BattleScreenFixture f(4, 1);
  f.Choose(1, 2);
  // Row 1 is the phoenix, whose scope aims at fallen allies.
  f.screen.choiceList.SetCursor(1);
  f.Step(kUiNavConfirm);
  ASSERT_EQ(f.screen.state, BattleState::TargetAlly);
  EXPECT_EQ(f.screen.targetCursor, 0);
  f.Step(kUiNavRight);
  EXPECT_EQ(f.screen.targetCursor, 0) << "nobody to move to";
  f.model.party[1].hp = 0;
  f.model.party[3].hp = 0;
  f.screen.Refresh();
  // With members 1 and 3 fallen, right goes from 0 to 1, then over the living member 2 to 3. Down
  // steps forward in the same way and comes round past 0 to 1.
  f.Step(kUiNavRight);
  EXPECT_EQ(f.screen.targetCursor, 1);
  f.Step(kUiNavRight);
  EXPECT_EQ(f.screen.targetCursor, 3);
  f.Step(kUiNavDown);
  EXPECT_EQ(f.screen.targetCursor, 1) << "wraps past the living";
  f.Step(kUiNavConfirm);
  RpgBattleCommand command;
  bool back = false;
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandItem, "phoenix", 0, 1}));
}

// The name of the targeted enemy is read whole: at the default text size the
// enemy row sits right on the party window, and the name under the box is
// lifted so that the window (drawn over it) hides none of it.
// An enemy's sprite that a loaded sheet has is drawn as its picture over the
// enemy's box; a misspelt one and an empty one draw the dull red box with the
// enemy's name in its middle instead.
TEST(RpgBattleScreenDraw, AnEnemySpriteNamingNoPictureDrawsARedBoxWithItsName) {
  BattleScreenFixture f(1, 3);
  // Only the first name is registered with the recording context below. The misspelt one and the
  // empty one both find no picture and must end up with the same box.
  f.model.images = {"slime", "slme", ""};
  f.dc.images["slime"] = 7;
  f.DrawFrame();
  for (std::int32_t i = 0; i < 3; ++i) {
    float ex = 0, ey = 0, ew = 0, eh = 0;
    f.screen.EnemyRect(i, &ex, &ey, &ew, &eh);
    const auto at = [&](char kind) {
      return std::count_if(f.dc.draws.begin(), f.dc.draws.end(), [&](const ScreenRecordingDc::Draw& d) {
        return d.kind == kind && d.x == ex && d.y == ey && d.width == ew && d.height == eh && d.layer == 14;
      });
    };
    EXPECT_EQ(at('i'), i == 0 ? 1 : 0) << i;
    EXPECT_EQ(at('f'), i == 0 ? 0 : 1) << i;
    // E1 and E2 are two bytes, hence the width of 20. The label lies one layer above the box, is
    // centred on it to within a pixel, and starts in its upper half, since a line about 31 high
    // set in the middle of 144 begins above the centre. The enemy with a picture must have no such
    // label.
    const bool named = std::any_of(f.dc.draws.begin(), f.dc.draws.end(), [&](const ScreenRecordingDc::Draw& d) {
      return d.kind == 'r' && d.width == 20.0f && d.layer == 15 && std::fabs(d.x + d.width / 2 - (ex + ew / 2)) < 1 &&
             d.y > ey && d.y < ey + eh / 2;
    });
    EXPECT_EQ(named, i != 0) << i;
  }
  const auto box = std::find_if(f.dc.draws.begin(), f.dc.draws.end(),
                                [](const ScreenRecordingDc::Draw& d) { return d.kind == 'f' && d.layer == 14; });
  ASSERT_NE(box, f.dc.draws.end());
  EXPECT_EQ(box->colour, PackRgbAlpha(0x804040u, 0.9f));
}

TEST(RpgBattleScreenDraw, TheTargetedEnemysNameStaysClearOfThePartyWindow) {
  BattleScreenFixture f(2, 2);
  f.Choose(0, 0);
  ASSERT_EQ(f.screen.state, BattleState::TargetEnemy);
  f.DrawFrame();
  float ex = 0, ey = 0, ew = 0, eh = 0;
  f.screen.EnemyRect(f.screen.targetCursor, &ex, &ey, &ew, &eh);
  // Without a picture the enemy's name is also written inside its box, so the lowest match is
  // taken to be the one under it.
  float lowest = -1;
  for (const auto& d : f.dc.draws) {
    if (d.kind == 'r' && d.width == 20.0f && d.layer == 15 && d.x >= ex && d.x + d.width <= ex + ew)
      lowest = std::max(lowest, d.y);
  }
  ASSERT_GT(lowest, ey + eh / 2) << "the name under the box is drawn";
  // The gap between box and window is 24 but a line takes 31.2, so the name has to start at least
  // 7.2 above the lower edge of the box.
  EXPECT_LE(lowest + 1.3f * 24, f.screen.statusWindow.y) << "a line of the text size fits above the window";
}

TEST(RpgBattleScreenInput, EnemyTargetingByKeysPointerAndTouch) {
  BattleScreenFixture f(2, 3);
  f.model.enemies[0].hp = 0;
  f.screen.Refresh();
  f.Choose(0, 0);
  ASSERT_EQ(f.screen.state, BattleState::TargetEnemy);
  EXPECT_EQ(f.screen.targetCursor, 1) << "the first living enemy";

  // A press on the fallen enemy does nothing.
  float x = 0, y = 0;
  f.CentreOfEnemy(0, &x, &y);
  // The sounds made while opening the menu are cleared, so that silence after the press can be
  // checked.
  f.dc.sounds.clear();
  f.Step(Press(x, y));
  EXPECT_EQ(f.screen.targetCursor, 1);
  EXPECT_TRUE(f.dc.sounds.empty());
  EXPECT_FALSE(f.screen.commandReady);

  // A touch moves the cursor first and confirms on the second tap.
  f.CentreOfEnemy(2, &x, &y);
  UiInputState tap = Press(x, y);
  // The touch flag turns the press into a tap. The cursor is on enemy 1, so the first tap on enemy
  // 2 only moves it there, and the same tap again finds the cursor in place and confirms.
  tap.touch = 1;
  f.Step(tap);
  EXPECT_EQ(f.screen.targetCursor, 2);
  EXPECT_EQ(f.dc.LastSound(), "cursor");
  EXPECT_FALSE(f.screen.commandReady);
  f.Step(tap);
  RpgBattleCommand command;
  bool back = false;
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandAttack, "", 1, 2}));
  EXPECT_EQ(f.dc.LastSound(), "decide");

  // A click confirms at once.
  f.Choose(1, 0);
  f.CentreOfEnemy(2, &x, &y);
  f.Step(Press(x, y));
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_EQ(command.targetIndex, 2);

  // With no enemy alive there is no cursor and decide does nothing; cancel
  // still goes back.
  f.model.enemies[1].hp = 0;
  f.model.enemies[2].hp = 0;
  f.screen.Refresh();
  f.Choose(0, 0);
  // No living enemy gives the cursor -1, and neither decide nor right may turn that into a
  // command.
  EXPECT_EQ(f.screen.targetCursor, -1);
  f.Step(kUiNavConfirm);
  f.Step(kUiNavRight);
  EXPECT_FALSE(f.screen.commandReady);
  EXPECT_EQ(f.screen.state, BattleState::TargetEnemy);
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.screen.state, BattleState::Command);
}

TEST(RpgBattleScreenInput, TheCornerButtonCancelsInEveryState) {
  float bx = 0, by = 0, bw = 0, bh = 0;
  ScreenRecordingDc sizing;
  // The rectangle comes from a layout function rather than fixed numbers, so the press follows the
  // button if it moves. It assumes the fixture's context size and text size of 24.
  CornerButtonRect(&sizing, 24, &bx, &by, &bw, &bh);
  const UiInputState corner = Press(bx + bw / 2, by + bh / 2);
  struct Case {
    const char* what;
    std::int32_t row;     // command row chosen
    bool thenDecide;      // decide once more in the list
    BattleState after;
  };
  const Case cases[] = {
      {"skill list", 1, false, BattleState::Command},
      {"enemy target", 0, false, BattleState::Command},
      {"ally target from the items", 2, true, BattleState::ItemList},
  };
  for (const Case& c : cases) {
    BattleScreenFixture f;
    f.Choose(1, c.row);
    // On the item row the extra decide picks the potion, whose scope asks for an ally. The corner
    // button then goes back one level, to the item list and not to the command menu.
    if (c.thenDecide) f.Step(kUiNavConfirm);
    f.Step(corner);
    EXPECT_EQ(f.screen.state, c.after) << c.what;
    EXPECT_EQ(f.dc.LastSound(), "cancel") << c.what;
    EXPECT_FALSE(f.screen.commandReady) << c.what;
    if (c.after == BattleState::ItemList) {
      EXPECT_TRUE(f.screen.listWindow.IsOpen()) << c.what;
    }
  }
  BattleScreenFixture f;
  // Member 1 is used because a cancel on member 0's first menu only makes a sound and hands
  // nothing over.
  f.screen.BeginActorInput(1);
  f.Step(corner);
  RpgBattleCommand command;
  bool back = false;
  ASSERT_TRUE(f.screen.TakeCommand(&command, &back));
  EXPECT_TRUE(back) << "the menu steps back";
}

// The acting side is always party member 0 and the target an enemy; a test that wants a party
// target overwrites bSide. An index of -1 stands for an event without a target.
RpgBattleEvent BattleScreenEvent(std::int32_t kind, std::int32_t bIndex, std::int32_t amount, const std::string& key = "") {
  RpgBattleEvent event;
  event.kind = kind;
  event.aSide = 0;
  event.aIndex = 0;
  event.bSide = 1;
  event.bIndex = bIndex;
  event.amount = amount;
  event.key = key;
  return event;
}

// Frames of 0.05 s until the queue is empty; the time taken.
float BattleScreenPlayOut(BattleScreenFixture* f) {
  float time = -0.05f;  // the first frame shows the event
  // The limit of 200 frames is 10 seconds, far above the longest wait tested, so a queue that
  // never empties fails the test instead of hanging it.
  for (int i = 0; i < 200 && !f->screen.events.empty(); ++i) {
    f->Step(Keys(0));
    time += 0.05f;
  }
  return time;
}

TEST(RpgBattleScreenQueue, WaitsBySpeedAndKey) {
  struct Case {
    RpgBattleEvent event;
    std::int32_t speed;
    float wait;
  };
  // A key can change the wait of the same kind: the win event takes 1.5 s without one and 1.0 s
  // with one. Enemy 7 does not exist, and its event still has to wait its time and leave the
  // queue.
  const Case cases[] = {
      {BattleScreenEvent(kRpgEventDamage, 0, 5), 0, 0.8f},
      {BattleScreenEvent(kRpgEventDamage, 0, 5), 2, 0.3f},
      {BattleScreenEvent(kRpgEventDamage, 7, 5, "custom"), 1, 0.5f},
      {BattleScreenEvent(kRpgEventWin, -1, 0), 0, 1.5f},
      {BattleScreenEvent(kRpgEventWin, -1, 0, "win"), 0, 1.0f},
      {BattleScreenEvent(kRpgEventCritical, -1, 0), 1, 0.55f},
  };
  for (const Case& c : cases) {
    BattleScreenFixture f;
    f.screen.speed = c.speed;
    f.screen.PushEvents({c.event});
    // The queue can only empty on a frame of 0.05 s, so the tolerance is one frame and a little
    // for rounding.
    EXPECT_NEAR(BattleScreenPlayOut(&f), c.wait, 0.051f) << c.event.kind << " " << c.speed;
    EXPECT_EQ(f.screen.eventsShown, 1);
  }
}

TEST(RpgBattleScreenQueue, MessagesFromTermsKeysAndSubjects) {
  struct Case {
    RpgBattleEvent event;
    const char* message;
  };
  RpgBattleEvent cast = BattleScreenEvent(kRpgEventAction, 0, 0);
  // A source turns the action's line from a plain attack into the use of that skill.
  cast.source = "fire";
  RpgBattleEvent plain = BattleScreenEvent(kRpgEventMessage, -1, 0);
  plain.subject = "They come!";
  // The order matters, because one fixture runs all the rows: the event with neither key nor
  // subject expects the line of the row before it. A missing enemy leaves an empty name and so a
  // leading space, a key without wording is shown as it is, and a key with wording wins over the
  // event's kind.
  const Case cases[] = {
      {BattleScreenEvent(kRpgEventDamage, 1, 12), "E1 に 12 の ダメージ！"},
      {BattleScreenEvent(kRpgEventDamage, 9, 12), " に 12 の ダメージ！"},
      {BattleScreenEvent(kRpgEventAction, 0, 0), "P0 の こうげき！"},
      {cast, "P0 は fire を つかった！"},
      {BattleScreenEvent(kRpgEventMessage, 0, 0, "omen_msg"), "omen_msg"},
      {plain, "They come!"},
      {BattleScreenEvent(kRpgEventMessage, -1, 0), "They come!"},  // keeps the last line
      {BattleScreenEvent(kRpgEventWin, -1, 0, "guard_msg"), "P0 は みを まもっている。"},
  };
  BattleScreenFixture f;
  f.model.terms["damage"] = "{b} に {n} の ダメージ！";
  for (const Case& c : cases) {
    f.screen.ShowEvent(c.event);
    EXPECT_EQ(f.screen.message, c.message);
  }
}

TEST(RpgBattleScreenQueue, EffectsOnTheDisplays) {
  BattleScreenFixture f;
  // Events work on the displays by their own amounts: 20 - 25 stops at 0, the heal of 30 + 100
  // stops at 50, and with a maximum of 0 the same heal is left at 130.
  f.screen.ShowEvent(BattleScreenEvent(kRpgEventDamage, 0, 25));
  EXPECT_EQ(f.screen.enemies[0].hp, 0) << "not below 0";
  EXPECT_GT(f.screen.enemies[0].blinkTime, 0);
  RpgBattleEvent heal = BattleScreenEvent(kRpgEventHeal, 1, 100);
  heal.bSide = 0;
  f.screen.ShowEvent(heal);
  EXPECT_EQ(f.screen.party[1].hp, 50) << "up to the maximum";
  // A heal raises a number but does not shake the member as a hit would.
  EXPECT_EQ(f.screen.party[1].shakeTime, 0);
  f.screen.party[2].hpMax = 0;
  heal.bIndex = 2;
  f.screen.ShowEvent(heal);
  EXPECT_EQ(f.screen.party[2].hp, 130) << "no maximum";
  f.screen.ShowEvent(BattleScreenEvent(kRpgEventDown, 1, 0));
  EXPECT_FALSE(f.screen.enemies[1].alive);
  f.screen.ShowEvent(BattleScreenEvent(kRpgEventRevive, 1, 0));
  EXPECT_TRUE(f.screen.enemies[1].alive);
  EXPECT_EQ(f.screen.enemies[1].hp, 1) << "a revive leaves at least 1";
  f.screen.ShowEvent(BattleScreenEvent(kRpgEventMiss, 1, 0));
  // The damage, the two heals and the miss each add a number; the fall and the revive add none.
  ASSERT_EQ(f.screen.popups.size(), 4u);
  EXPECT_EQ(f.screen.popups.back().text, "MISS");
  EXPECT_EQ(f.screen.popups.back().color, 0x80B0B0B0u);
}

TEST(RpgBattleScreenQueue, DamageNumberJumpsAndFadesOverItsLastFifth) {
  BattleScreenFixture f;
  f.screen.PushEvents({BattleScreenEvent(kRpgEventDamage, 0, 5)});
  f.Step(Keys(0));  // shown
  ASSERT_EQ(f.screen.popups.size(), 1u);
  const auto popupDraw = [&] {
    f.DrawFrame();
    std::vector<ScreenRecordingDc::Draw> drawn;
    for (const auto& d : f.dc.draws) {
      // In this test the damage number is the one thing on this layer, which is how it is told
      // apart from the names and windows.
      if (d.layer == 13 + 6) drawn.push_back(d);
    }
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? ScreenRecordingDc::Draw{} : drawn[0];
  };
  // The number starts 35 percent down the enemy's box: 564 - 24 - 144 + 50.4 = 446.4. At the top
  // of the jump it is 1.2 x 24 = 28.8 higher, at 417.6.
  const float baseY = f.screen.statusWindow.y - 24 - 144 + 0.35f * 144;
  EXPECT_NEAR(popupDraw().y, baseY, 1e-3);
  // The age is set by hand, since drawing does not advance time and each point of the curve can
  // then be tested exactly.
  f.screen.popups[0].age = 0.12f;  // the top of the jump
  EXPECT_NEAR(popupDraw().y, baseY - 1.2f * 24, 1e-3);
  f.screen.popups[0].age = 0.3f;  // the bounce
  EXPECT_LT(popupDraw().y, baseY - 5);
  f.screen.popups[0].age = 0.63f;
  EXPECT_EQ(popupDraw().colour >> 24, 255u) << "full before the last 0.16 s";
  EXPECT_NEAR(popupDraw().y, baseY, 1e-3);
  // The fade covers the ages from 0.64 to 0.8, so 0.72 is its middle and the alpha is about half
  // of 255.
  f.screen.popups[0].age = 0.72f;
  EXPECT_NEAR(popupDraw().colour >> 24, 128u, 1) << "halfway through the fade";
}

TEST(RpgBattleScreenQueue, DecideEndsTheEventAndInputWaitsForAnEmptyQueue) {
  BattleScreenFixture f;
  f.screen.BeginActorInput(0);
  f.screen.PushEvents({BattleScreenEvent(kRpgEventDamage, 0, 5), BattleScreenEvent(kRpgEventCritical, -1, 0)});
  f.Step(Keys(0));
  EXPECT_TRUE(f.screen.eventStarted);
  // Shown outside the queue, so that the skip has to end an animation on another enemy besides
  // that of the running event.
  f.screen.ShowEvent(BattleScreenEvent(kRpgEventDown, 1, 0));  // a fade runs too
  f.Step(kUiNavConfirm);
  EXPECT_EQ(f.screen.eventsShown, 1) << "ended in that frame";
  EXPECT_FALSE(f.screen.eventStarted);
  EXPECT_TRUE(f.screen.popups.empty());
  EXPECT_EQ(f.screen.enemies[0].blinkTime, 0);
  EXPECT_EQ(f.screen.enemies[1].fade, 0);
  // Had the menu received the same key, attack would have been chosen and the state would now be
  // TargetEnemy.
  EXPECT_EQ(f.screen.state, BattleState::Command) << "the decide went to the queue";
  f.Step(Keys(0));
  EXPECT_TRUE(f.screen.eventStarted) << "the next one starts on the following frame";
  EXPECT_EQ(f.screen.message, "かいしんの いちげき！");

  // The critical flash: half opacity at first, gone after 0.15 s.
  const auto flashAlpha = [&]() -> std::int64_t {
    f.DrawFrame();
    for (const auto& d : f.dc.draws) {
      if (d.kind == 'f' && d.layer == 13 + 7 && d.width == 1280 && d.height == 720) return d.colour >> 24;
    }
    return -1;
  };
  EXPECT_EQ(flashAlpha(), 128);
  // The two steps add up to 0.16 s, just past the flash's 0.15 s.
  f.Step(Keys(0), 0.1f);
  f.Step(Keys(0), 0.06f);
  EXPECT_EQ(flashAlpha(), -1);

  // Input stays for the member until the queue is empty.
  f.Step(kUiNavCancel);
  EXPECT_EQ(f.screen.state, BattleState::Command);
  while (!f.screen.events.empty()) f.Step(Keys(0));
  f.Step(kUiNavDown);
  EXPECT_EQ(f.screen.commandList.Cursor(), 1);
}

TEST(RpgBattleScreenQueue, DisplaysReturnToTheBattleOnceTheAnimationsEnd) {
  BattleScreenFixture f;
  f.model.enemies[0].hp = 0;  // the battle already knows the result
  // The model leaves enemy 1 at 20 while the event takes 5 from its display, so 15 or 20 tells
  // which of the two the screen is showing.
  f.screen.PushEvents({BattleScreenEvent(kRpgEventDamage, 1, 5), BattleScreenEvent(kRpgEventDown, 0, 0)});
  f.Step(Keys(0));
  EXPECT_EQ(f.screen.enemies[1].hp, 15) << "the event's numbers, not the battle's";
  while (f.screen.eventsShown == 0 || !f.screen.eventStarted) f.Step(Keys(0));
  // This number lives for 2 seconds, so the queue empties first and the screen must hold back the
  // refresh while the number is still in the air.
  f.screen.popups.push_back({1, 1, "3", 0xFFFFFFFFu, 0, 2.0f});  // a number outlives the queue
  while (!f.screen.events.empty()) f.Step(Keys(0));
  EXPECT_TRUE(f.screen.refreshPending);
  EXPECT_EQ(f.screen.enemies[1].hp, 15);
  for (int i = 0; i < 60 && f.screen.IsBusy(); ++i) f.Step(Keys(0));
  ASSERT_FALSE(f.screen.IsBusy());
  // The refresh is made by the first update after the screen has come to rest, hence one more
  // empty frame.
  f.Step(Keys(0));
  EXPECT_FALSE(f.screen.refreshPending);
  EXPECT_EQ(f.screen.enemies[1].hp, 20);
  EXPECT_FALSE(f.screen.enemies[0].alive);
  f.DrawFrame();
  // The mask drops the alpha and leaves the colour of an enemy box, red 0x80 with green and blue
  // 0x40, in the packed order. Enemy 1 accounts for the single match.
  EXPECT_EQ(std::count_if(f.dc.draws.begin(), f.dc.draws.end(),
                          [](const auto& d) { return d.kind == 'f' && (d.colour & 0xFFFFFFu) == 0x404080u; }),
            1)
      << "the faded enemy is no longer drawn";
}

TEST(RpgBattleScreenCore, AttacksChosenOnTheScreenPlayOutAsTheBattleRan) {
  RpgDatabase db = testing_battle::ScreenBattleDatabase();
  RpgState rpgState;
  testing_battle::ScreenBattleParty(db, &rpgState);
  RpgBattleCore core;
  std::string error;
  ASSERT_TRUE(core.Setup(db, rpgState, "pair", true, 3, &error)) << error;
  RpgBattleScreen screen;
  ScreenRecordingDc dc;
  // Here the screen makes a model over the database and core by itself and owns it, where the
  // fixture passes one in through Reset.
  screen.Begin(&db, &core, "");
  ASSERT_EQ(screen.enemies.size(), 2u);
  EXPECT_EQ(screen.party[0].name, "Hero");
  // A sleeping first member passes escape on to the next.
  core.party[0].states.push_back({"sleep", 3});
  screen.BeginActorInput(1);
  EXPECT_EQ(screen.commandList.Items().back().key, "escape");
  core.party[0].states.clear();
  for (std::int32_t member = 0; member < 2; ++member) {
    screen.BeginActorInput(member);
    EXPECT_EQ(screen.commandList.Count(), member == 0 ? 5 : 4);
    screen.Update(Keys(kUiNavConfirm), 0.2f, &dc);  // attack
    screen.Update(Keys(kUiNavConfirm), 0.05f, &dc);  // the first living enemy
    RpgBattleCommand command;
    bool back = false;
    ASSERT_TRUE(screen.TakeCommand(&command, &back));
    EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandAttack, "", 1, 0}));
    core.SetCommand(member, command);
  }
  RpgBattleLog log;
  ASSERT_TRUE(core.StartTurn(&log));
  // Each action's log is played to its end before the next action runs. Clearing it after the push
  // keeps an event from being shown twice, and the limits stop the loop if the battle or the
  // screen never finishes.
  for (int i = 0; i < 20 && !core.TurnFinished(); ++i) {
    screen.PushEvents(log);
    log.clear();
    for (int frame = 0; frame < 200 && screen.IsBusy(); ++frame) screen.Update(Keys(0), 0.05f, &dc);
    if (!core.RunNextAction(&log)) break;
  }
  // When the loop ends because the turn is over, the last action's log has not been pushed yet.
  screen.PushEvents(log);
  for (int frame = 0; frame < 400 && screen.IsBusy(); ++frame) screen.Update(Keys(0), 0.05f, &dc);
  // One more frame lets the displays take the core's values, which the comparisons below depend
  // on.
  screen.Update(Keys(0), 0.05f, &dc);
  EXPECT_GT(screen.eventsShown, 2);
  EXPECT_EQ(screen.enemies[0].hp, core.enemies[0].hp);
  EXPECT_EQ(screen.enemies[0].alive, core.enemies[0].hp > 0);
  EXPECT_EQ(screen.party[0].hp, core.party[0].hp);
  // End has to let go of both the model in use and the one that Begin created, and close the
  // windows.
  screen.End();
  EXPECT_EQ(screen.model, nullptr);
  EXPECT_EQ(screen.ownedModel, nullptr);
  EXPECT_FALSE(screen.messageWindow.IsOpen());
}

}  // namespace
}  // namespace torvex::rpg
