// The RPG host's field events, transfers, battles and window settings over
// the sample tables, the RPG host tests' services and a fake battle screen
// that hands over scripted commands.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_window_settings.h"
#include "tests/genres/rpg_host_test_services.h"
#include "tests/genres/rpg_screen_test_dc.h"

namespace torvex::game2d {
namespace {

// Function-local storage, because the log sink is a plain function pointer with no context to
// carry a test object. The list outlives a single test, so SetUp and StartGame both empty it.
std::vector<std::string>& EventsLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

void EventsLogSink(const char* line) { EventsLogLines().emplace_back(line); }

// Records what the host sends to a battle screen and answers from a script. A member counts as
// being asked from BeginCommand until TakeCommand hands over a choice, so the host has to call
// BeginCommand again before the next choice can be taken.
class EventsFakeScreen final : public IRpgBattleScreen {
 public:
  void Open(const rpg::RpgDatabase&, rpg::RpgBattleCore*, const std::string& background) override {
    opened = background;
  }
  void Close() override { ++closes; }
  void Update(float) override {}
  void SetLook(const std::string& skin_name, std::int32_t edge, std::int32_t size) override {
    skin = skin_name;
    border = edge;
    textSize = size;
  }
  void SetSpeed(std::int32_t value, float) override { speed = value; }
  void SetShake(float) override {}
  bool HasMember() const override { return member >= 0; }
  void BeginCommand(std::int32_t index) override {
    member = index;
    asked.push_back(index);
  }
  bool TakeCommand(rpg::RpgBattleCommand* command, bool* back) override {
    // A queued choice stays in the queue while nobody is being asked, so a test may push it before
    // or after the host opens the command.
    if (member < 0 || choices.empty()) return false;
    *command = choices.front().first;
    *back = choices.front().second;
    choices.pop_front();
    member = -1;
    return true;
  }
  void ShowEvents(const rpg::RpgBattleLog& events) override { shown.insert(shown.end(), events.begin(), events.end()); }
  // Not being busy means the host has no display to wait for, so the tests advance rounds without
  // simulated animations.
  bool IsBusy() const override { return false; }

  // The start values lie outside what the tests expect: "(closed)" differs from an opened battle
  // with an empty background, and -1 shows that a setting never arrived.
  std::string opened = "(closed)", skin;
  std::int32_t closes = 0, border = -1, textSize = -1, speed = -1, member = -1;
  std::vector<std::int32_t> asked;
  std::deque<std::pair<rpg::RpgBattleCommand, bool>> choices;
  rpg::RpgBattleLog shown;
};

// A 5 x 4 room: walls round a floor of 3 x 2 cells, the player at (1, 1),
// then the objects given (the player start is object 0).
std::string EventsRoomText(const std::string& name, const std::vector<std::string>& objects = {}) {
  // The objects section is left open here so that the caller's lines land before its closing
  // "end".
  std::string text = "tmap 1\nname " + name + "\nsize 5 4\n[collision]\ndata csv\n1,1,1,1,1\n1,0,0,0,1\n"
                     "1,0,0,0,1\n1,1,1,1,1\nend\n[objects]\nplayer_start 24 32\n";
  // The order of the lines fixes the object indexes: the first line given becomes object 1, the
  // second object 2. EventAt and SetObjectProperties rely on these numbers.
  for (const std::string& line : objects) text += line + "\n";
  return text + "end\n";
}

// Builds an event by hand, so tests reach the handlers without walking the player onto an object.
// The index has to fit the map that is loaded at that moment.
rpg::FieldEvent EventAt(const std::string& name, std::int32_t object, bool blocking = false) {
  rpg::FieldEvent event;
  event.name = name;
  event.objectIndex = object;
  event.blocking = blocking;
  return event;
}

class RpgHostEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The RPG state and the log are shared by the whole process, so they are reset before as well
    // as after each test. No table is loaded here, which lets a test replace entries of
    // services.files before it calls StartGame.
    rpg::RpgState::Instance().Clear();
    ResetGame2DLogForTest();
    EventsLogLines().clear();
    SetGame2DLogSink(&EventsLogSink);
    host.SetServices(&services);
    services.files["game2d/map/field"] = EventsRoomText("field");
    // Indexes used below: 1 is the chest "box", 2 the sign "post", 3 the save point "sp", 4 the
    // chest "none".
    services.files["game2d/map/town"] = EventsRoomText("town", {"chest box 40 32 gold=50", "sign post 56 32 text=ようこそ",
                                                                "save_point sp 40 48 heal=1", "chest none 56 48"});
  }
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }
  // The sample game started on the town map.
  void StartGame() {
    // Emptied first so that the assertion below shows the first line of this load. Logged
    // therefore sees only what was written since the latest StartGame.
    EventsLogLines().clear();
    // A fatal assertion leaves only this helper, not the test that called it, so a failed start
    // can be followed by further failures in the test body.
    ASSERT_EQ(host.LoadDatabase("rpg"), 0) << (EventsLogLines().empty() ? "" : EventsLogLines().front());
    std::string error;
    ASSERT_TRUE(host.NewGame(&error)) << error;
    ASSERT_TRUE(host.LoadMap("town", "", &error)) << error;
  }
  // Compares whole lines, with the prefix and the newline the log adds; a part of a message does
  // not match.
  bool Logged(const std::string& line) const {
    for (const std::string& seen : EventsLogLines()) {
      if (seen == "[Game2D] " + line + "\n") return true;
    }
    return false;
  }
  // Object `index` of the town map with its properties replaced.
  void SetObjectProperties(std::size_t index, std::vector<std::pair<std::string, std::string>> properties) {
    // Swaps the complete list, so no property of an earlier case remains. The change lives in the
    // loaded map only: StartGame loads the town again and brings back the properties of its text.
    // An index outside the map throws.
    host.world.map.objects.at(index).properties = std::move(properties);
  }

  // Declared before the host so that it is destroyed after it; the host keeps a pointer to these
  // services.
  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
};

// ---- window settings ----

TEST(RpgWindowNumbersTest, LeadingNumbersReadAsStrtodWithoutTheLocale) {
  struct Case {
    const char* text;
    std::int32_t want;
  };
  // Fractions are cut toward zero (7.9 gives 7, -7.9 gives -7). Values out of range stop at
  // 2147483647 or -2147483647, while "nan" gives the one integer below that. The fallback 99 is
  // used only where no number starts the text, as in "- 4", whose sign is cut off from its digit.
  for (const Case& c : {Case{"30px", 30}, Case{" 7.9 ", 7}, Case{"-7.9", -7}, Case{"+5", 5}, Case{"abc", 99},
                        Case{"", 99}, Case{"3000000000", 2147483647}, Case{"-3000000000", -2147483647},
                        Case{"1e400", 2147483647}, Case{"nan", -2147483647 - 1}, Case{"- 4", 99}}) {
    EXPECT_EQ(ParseIntOr(c.text, 99), c.want) << c.text;
  }
  EXPECT_FLOAT_EQ(ParseFloatOr("0.5s", 1), 0.5f);
  EXPECT_FLOAT_EQ(ParseFloatOr("x", 1), 1.0f);
}

TEST_F(RpgHostEventsTest, TheSystemTableSetsTextSizeFadeAndMenu) {
  ASSERT_EQ(host.LoadDatabase("rpg"), 0);
  struct Case {
    const char* key;
    const char* value;
    std::int32_t font;
    float fade;
    std::vector<std::string> menu;
  };
  const std::vector<std::string> defaults = DefaultRpgMenuCommands();
  // Font size 200 is held at 96 and text without a number gives 24. The fade is kept within 0 to
  // 3, and "nan" ends at the upper bound. Menu names are split at commas and semicolons and
  // trimmed; "; " holds no name, so the list from before the call stays.
  for (const Case& c : {Case{"font_size", "200", 96, 0.25f, defaults}, Case{"font_size", "abc", 24, 0.25f, defaults},
                        Case{"font_size", "30px", 30, 0.25f, defaults}, Case{"fade", "-1", 24, 0.0f, defaults},
                        Case{"fade", "10", 24, 3.0f, defaults}, Case{"fade", "nan", 24, 3.0f, defaults},
                        Case{"menu", "item,skill,save", 24, 0.25f, {"item", "skill", "save"}},
                        Case{"menu", " item ;\tsave\r", 24, 0.25f, {"item", "save"}},
                        Case{"menu", "; ", 24, 0.25f, defaults}}) {
    host.menuCommands = defaults;
    // The database lives through the whole loop, so rows of earlier cases must go. The "menu" row
    // is not erased, which works because the menu cases come last and each overwrites it; a font
    // or fade case placed after them would see a leftover menu.
    host.database.system.erase("font_size");
    host.database.system.erase("fade");
    host.database.system[c.key] = c.value;
    host.ApplySystemWindowSettings();
    EXPECT_EQ(host.fontSize, c.font) << c.key << "=" << c.value;
    EXPECT_FLOAT_EQ(host.fadeSeconds, c.fade) << c.key << "=" << c.value;
    EXPECT_EQ(host.menuCommands, c.menu) << c.key << "=" << c.value;
  }
  // A load applies them; the skin keeps its value without a "window" row.
  host.windowSkin = "kept";
  services.files["table/rpg_system"] = "id!,value\nfont_size,12\nmenu,item;equip\n";
  host.LoadDatabase("rpg");
  EXPECT_EQ(host.fontSize, 12);
  EXPECT_EQ(host.windowSkin, "kept");
  EXPECT_EQ(host.menuCommands, (std::vector<std::string>{"item", "equip"}));
}

TEST_F(RpgHostEventsTest, ScriptSettersClampAndRefuseUnknownKeys) {
  struct Case {
    const char* key;
    const char* value;
    std::int32_t border, font;
    float fade;
    const char* skin;
  };
  // Keys are trimmed and matched without regard to case, and "window_border" and "border" reach
  // the same setting. Border 100 is held at 64 while 0 is allowed; font size 4 is raised to 8.
  for (const Case& c : {Case{"WINDOW_BORDER", "100", 64, 24, 0.25f, ""}, Case{" border ", "0", 0, 24, 0.25f, ""},
                        Case{"Font_Size", "4", 8, 8, 0.25f, ""}, Case{"fade", "1.5", 8, 24, 1.5f, ""},
                        Case{"window", " frame.png ", 8, 24, 0.25f, "frame.png"}}) {
    // Each case changes one setting and expects base values in the others, so all four are put
    // back first.
    host.windowBorder = 8;
    host.fontSize = 24;
    host.fadeSeconds = 0.25f;
    host.windowSkin.clear();
    EXPECT_TRUE(host.SetUiParam(c.key, c.value)) << c.key;
    EXPECT_EQ(host.windowBorder, c.border) << c.key;
    EXPECT_EQ(host.fontSize, c.font) << c.key;
    EXPECT_FLOAT_EQ(host.fadeSeconds, c.fade) << c.key;
    EXPECT_EQ(host.windowSkin, c.skin) << c.key;
  }
  // 5 is a value no case above leaves behind, so a refused key that still wrote to the border
  // would show.
  host.windowBorder = 5;
  EXPECT_FALSE(host.SetUiParam("size", "30"));
  EXPECT_EQ(host.windowBorder, 5);
  EXPECT_EQ(host.fontSize, 24);

  host.SetMenuCommands({"item"});
  EXPECT_EQ(host.menuCommands, (std::vector<std::string>{"item"}));
  // An empty list brings the default commands back instead of leaving a menu without entries.
  host.SetMenuCommands({});
  EXPECT_EQ(host.menuCommands, (std::vector<std::string>{"item", "skill", "equip", "status", "order", "save"}));

  // The screen takes the look when pushed, the speed at once.
  EventsFakeScreen screen;
  host.battleScreen = &screen;
  // Speed 7 is held at 2 and reaches the screen within the call. The skin and border set next stay
  // in the host until ApplyWindowSettings, which is why the screen's skin is still empty in
  // between.
  host.SetBattleSpeed(7);
  EXPECT_EQ(screen.speed, 2);
  host.SetWindowSkin(" skin ");
  host.SetUiParam("border", "0");
  EXPECT_EQ(screen.skin, "");
  host.ApplyWindowSettings();
  EXPECT_EQ(screen.skin, "skin");
  EXPECT_EQ(screen.border, 0);
  EXPECT_EQ(screen.textSize, 24);
}

// ---- field events ----

TEST_F(RpgHostEventsTest, ScriptEventsGoToTheScriptAndTheRestStayHere) {
  StartGame();
  rpg::RpgState& state = rpg::RpgState::Instance();
  // The chest holds 50 gold, so opening it by mistake would change this number.
  const std::int32_t gold = state.gold;
  struct Case {
    const char* name;
    bool blocking;
    bool script;
    std::vector<std::string> words;
  };
  // A return of true hands the event to the script, with its name in the result; the other events
  // leave the result empty and add their name to the words. The chest goes to the script only
  // because it is marked as blocking. Object 1 behind "sign:nothing" is the chest, which has no
  // text to show.
  for (const Case& c : {Case{"talk:elder", false, true, {}}, Case{"exit:", false, true, {}},
                        Case{"defeat", false, true, {}}, Case{"chest:box", true, true, {}},
                        Case{"locked:gate", false, false, {"locked:gate"}},
                        Case{"sign:nothing", false, false, {"sign:nothing"}}}) {
    std::string result;
    std::vector<std::string> words;
    EXPECT_EQ(host.HandleFieldEvent(EventAt(c.name, 1, c.blocking), &result, &words), c.script) << c.name;
    EXPECT_EQ(result, c.script ? c.name : "") << c.name;
    EXPECT_EQ(words, c.words) << c.name;
  }
  EXPECT_EQ(state.gold, gold) << "a chest marked for the script is not opened here";
  EXPECT_EQ(host.scene, kRpgFieldScene);
}

TEST_F(RpgHostEventsTest, ChestsPayGoldAndItemsWithTheirMessages) {
  StartGame();
  rpg::RpgState& state = rpg::RpgState::Instance();
  using Props = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Props props;
    const char* message;
    std::int32_t gold_gained, potions_gained;
  };
  const std::string potion = host.database.FindItem("potion")->name;
  // Case two shows that the item id is trimmed, a count of 0 still gives one, and gold 0 adds no
  // line. Case three joins both gains in one message. Negative gold takes nothing away and opens
  // no message, marked by "(none)".
  for (const Case& c : {Case{{{"gold", "50"}}, "50 ゴールドを てにいれた！", 50, 0},
                        Case{{{"gold", "0"}, {"item", " potion "}, {"count", "0"}}, "", 0, 1},
                        Case{{{"gold", "7"}, {"item", "potion"}, {"count", "2"}}, "", 7, 2},
                        Case{{{"gold", "-5"}}, "(none)", 0, 0}}) {
    // Gold and potions pile up over the cases, so each case is judged by the difference from here.
    const std::int32_t gold = state.gold, potions = state.ItemCount("potion");
    // An opened chest leaves the message scene active. Without this reset the last case could not
    // show that no message was opened.
    host.scene = kRpgFieldScene;
    host.message.clear();
    SetObjectProperties(1, c.props);
    host.OpenChest(EventAt("chest:box", 1));
    EXPECT_EQ(state.gold - gold, c.gold_gained);
    EXPECT_EQ(state.ItemCount("potion") - potions, c.potions_gained);
    std::string want = c.message;
    if (c.potions_gained > 0) {
      // The separator is a backslash followed by the letter n, two characters in the message text,
      // not a line break.
      want = (c.gold_gained > 0 ? std::to_string(c.gold_gained) + " ゴールドを てにいれた！\\n" : std::string()) +
             potion + " を " + std::to_string(c.potions_gained) + " こ 手に入れた！";
    }
    if (want == "(none)") {
      EXPECT_EQ(host.scene, kRpgFieldScene);
    } else {
      EXPECT_EQ(host.message, want);
      EXPECT_EQ(host.scene, kRpgMessageScene);
    }
  }
  // An id no table has is given as it is, and logged.
  SetObjectProperties(1, {{"item", "pebble"}});
  host.OpenChest(EventAt("chest:box", 1));
  EXPECT_EQ(state.ItemCount("pebble"), 1);
  EXPECT_TRUE(Logged("宝箱の中身が表にありません: pebble（box）"));
  // An object index outside the map does nothing.
  host.message.clear();
  host.OpenChest(EventAt("chest:box", 99));
  EXPECT_EQ(host.message, "");
}

TEST_F(RpgHostEventsTest, AFullBagShowsItsTextAndGoldTermsEqualToTheKeyAreIgnored) {
  // Both a term equal to its own key and an empty one must fall back to the built-in gold text.
  for (const char* term : {"get_gold", ""}) {
    services.files["table/rpg_term"] = std::string("id!,text\nget_gold,") + term + "\nbag_full,持てない\n";
    StartGame();
    rpg::RpgState& state = rpg::RpgState::Instance();
    std::vector<rpg::RpgItemStack> bag;
    // 4096 different ids with one piece each fill the bag. A potion would need an entry of its
    // own, so it is refused, while the gold of the same chest is still paid.
    for (int i = 0; i < 4096; ++i) bag.push_back({"thing" + std::to_string(i), 1});
    state.SetItems(bag);
    SetObjectProperties(1, {{"gold", "50"}, {"item", "potion"}});
    host.OpenChest(EventAt("chest:box", 1));
    EXPECT_EQ(host.message, "50 ゴールドを てにいれた！\\n持てない") << "term '" << term << "'";
    EXPECT_EQ(state.ItemCount("potion"), 0);
  }
  services.files["table/rpg_term"] = "id!,text\nget_gold,{n} G！\n";
  StartGame();
  SetObjectProperties(1, {{"gold", "3"}});
  host.OpenChest(EventAt("chest:box", 1));
  EXPECT_EQ(host.message, "3 G！");
  // Past 99 of an id the rest is lost, and logged.
  rpg::RpgState::Instance().SetItems({{"potion", 97}});
  // 97 held plus 5 found would be 102: two are taken, three are lost. This loss has its own log
  // line, and the one for a full bag must not appear with it.
  SetObjectProperties(1, {{"item", "potion"}, {"count", "5"}});
  host.OpenChest(EventAt("chest:box", 1));
  EXPECT_EQ(rpg::RpgState::Instance().ItemCount("potion"), 99);
  EXPECT_TRUE(Logged("宝箱の中身は 99 こまでしか持てません: potion（box）"));
  EXPECT_FALSE(Logged("もちものが いっぱいで宝箱の中身をなくしました: potion（box）"));
}

TEST_F(RpgHostEventsTest, SignsShowTheirTextOverTheField) {
  StartGame();
  std::string result;
  std::vector<std::string> words;
  // The sign is dealt with in the host, hence false. The field is remembered as the scene under
  // the message, and the nested flag stays off because no script waits for this scene to end.
  EXPECT_FALSE(host.HandleFieldEvent(EventAt("sign:post", 2), &result, &words));
  EXPECT_EQ(host.scene, kRpgMessageScene);
  EXPECT_EQ(host.sceneUnderMessage, kRpgFieldScene);
  EXPECT_EQ(host.message, "ようこそ");
  EXPECT_TRUE(host.popup.IsShown());
  EXPECT_FALSE(host.sceneNested);
}

TEST_F(RpgHostEventsTest, FloorDamageNeverTakesTheLastPointAndSavePointsHeal) {
  // Replaced before StartGame, since the tables are read there. Two members are needed: one hurt
  // and one fallen.
  services.files["table/rpg_system"] = "id!,value\nstart_party,hero;mage\nstart_map,town\nfloor_damage,3\n";
  StartGame();
  rpg::RpgState& state = rpg::RpgState::Instance();
  rpg::RpgActorState* hero = state.FindActor("hero");
  rpg::RpgActorState* mage = state.FindActor("mage");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(mage, nullptr);
  // Damage 3 would take 2 HP to -1, so the hero stops at 1. The fallen mage has to stay at 0: a
  // plain lower limit of 1 would bring her back to life.
  hero->hp = 2;
  mage->hp = 0;
  host.ApplyFloorDamage();
  EXPECT_EQ(hero->hp, 1);
  EXPECT_EQ(mage->hp, 0);
  hero->hp = 10;
  host.ApplyFloorDamage();
  EXPECT_EQ(hero->hp, 7);

  // The save point heals everyone (the fallen too), then is the script's.
  std::string result;
  std::vector<std::string> words;
  EXPECT_TRUE(host.HandleFieldEvent(EventAt("save:sp", 3, true), &result, &words));
  EXPECT_EQ(result, "save:sp");
  EXPECT_EQ(hero->hp, rpg::ActorMaxHp(host.database, *hero));
  EXPECT_EQ(mage->hp, rpg::ActorMaxHp(host.database, *mage));
  hero->hp = 1;
  // "heal" set to 0 turns off the healing alone; the event still goes to the script.
  SetObjectProperties(3, {{"heal", "0"}});
  EXPECT_TRUE(host.HandleFieldEvent(EventAt("save:sp", 3, true), &result, &words));
  EXPECT_EQ(hero->hp, 1);
}

TEST_F(RpgHostEventsTest, EncountersFollowTheMapRowTheSystemRateAndTheSwitch) {
  services.files["table/rpg_encounter"] =
      "id!,map:ref(rpg_map)!,region:int[1..9]!,troop:ref(rpg_troop)!,weight:int[0..1000]\n"
      "a,field,1,slime_pair,0\nb,field,2,slime_pair,5\n";
  // The 24 steps serve as the fallback for maps whose row gives none. The spaces around "calm"
  // check that the switch name is trimmed.
  services.files["table/rpg_system"] =
      "id!,value\nstart_party,hero\nstart_map,town\nencounter_steps,24\nencounter_switch, calm \n";
  StartGame();
  EXPECT_EQ(host.world.encounters.steps, 24) << "the town's row gives no steps";
  EXPECT_TRUE(host.world.encounters.entries.empty());
  std::string error;
  ASSERT_TRUE(host.LoadMap("field", "", &error)) << error;
  // The field's own row gives 20 steps, which wins over the system's 24.
  EXPECT_EQ(host.world.encounters.steps, 20);
  ASSERT_EQ(host.world.encounters.entries.size(), 2u);
  EXPECT_EQ(host.world.encounters.entries[0].weight, 1) << "weight 0 counts as 1";
  EXPECT_EQ(host.world.encounters.entries[1].weight, 5);
  EXPECT_GE(host.world.encounters.countdown, 1);
  EXPECT_TRUE(host.world.encounters.enabled);

  // A nonzero switch turns encounters off, but "enabled" is a stored copy of that reading. It is
  // therefore out of step twice here: still true until the map is loaded again, and later still
  // false until BeginRun.
  GameStateSetInteger("calm", 1);
  EXPECT_TRUE(host.world.encounters.enabled) << "read at map setup and run start only";
  ASSERT_TRUE(host.LoadMap("field", "", &error)) << error;
  EXPECT_FALSE(host.world.encounters.enabled);
  GameStateSetInteger("calm", 0);
  EXPECT_FALSE(host.world.encounters.enabled);
  host.BeginRun();
  EXPECT_TRUE(host.world.encounters.enabled);
}

TEST_F(RpgHostEventsTest, TransfersLoadWithinTheCallWithoutAFadeAndKeepTheOldMapOnFailure) {
  StartGame();
  // With no fade time BeginTransfer changes the map itself; with a positive time it only starts
  // the fade out, and PerformTransfer does the change later.
  host.fadeSeconds = 0.0f;
  rpg::FieldTransfer request;
  request.map = "field";
  request.dir = 3;
  request.hasDir = true;
  host.BeginTransfer(request);
  EXPECT_EQ(host.currentMap, "field");
  EXPECT_EQ(host.fadeMode, 0);
  EXPECT_EQ(host.world.PlayerFacing(), 3);
  EXPECT_EQ(rpg::RpgState::Instance().mapName, "field");

  host.fadeSeconds = 0.25f;
  request.map = "nowhere";
  host.BeginTransfer(request);
  EXPECT_EQ(host.fadeMode, 1);
  EXPECT_EQ(host.currentMap, "field") << "the map changes behind the fade";
  // Called directly in place of running frames until the screen is dark. A failed load must still
  // start the fade in, or the player would be left behind a dark screen.
  host.PerformTransfer();
  EXPECT_TRUE(Logged("マップの行き来: マップを読めません: game2d/map/nowhere"));
  EXPECT_EQ(host.currentMap, "field");
  EXPECT_EQ(host.fadeMode, 2) << "the fade comes back in on the old map";
  EXPECT_EQ(host.fadeElapsed, 0.0f);
}

TEST_F(RpgHostEventsTest, FieldCuesBecomeRequestsOfTheHost) {
  StartGame();
  // Drops cues left from starting the game, so the two requests counted below come only from the
  // cues pushed here.
  host.world.cues.clear();
  host.world.PushCue(0, "chest", {8, 16}, 0, 0);
  host.world.PushCue(5, "coins", {0, 0}, 2, 0);
  // Draining passes cues on in the order they were pushed and empties the list, so a second drain
  // would not send them again.
  host.DrainFieldCues();
  ASSERT_EQ(services.requests.size(), 2u);
  EXPECT_EQ(services.requests[0].type, kWorldRequestSound);
  EXPECT_EQ(services.requests[0].name, "chest");
  EXPECT_EQ(services.requests[0].x, 8.0f);
  EXPECT_EQ(services.requests[1].type, kWorldRequestAddState);
  EXPECT_EQ(services.requests[1].value, 2.0f);
  EXPECT_TRUE(host.world.cues.empty());
}

// ---- battles ----

// The XSH-RR generator written out, to check the seed against.
std::uint32_t EventsReferencePcg(std::uint64_t* state, std::uint64_t increment) {
  // The output is made from the state before the step, so the old value is kept while the state
  // moves on.
  const std::uint64_t old = *state;
  *state = old * 6364136223846793005ULL + increment;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  // The top five bits give a rotation of 0 to 31. For 0 the mask below turns a shift by 32,
  // undefined for a 32-bit value, into a shift by 0.
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

TEST_F(RpgHostEventsTest, BattlesStartSeededFromTheFieldWithTheirMusicAndBackground) {
  std::string error;
  EXPECT_FALSE(host.StartBattle("slime_pair", true, "", false, &error));
  EXPECT_EQ(error, "表一式がありません");
  services.files["table/rpg_system"] = "id!,value\nstart_party,hero;mage\nstart_map,town\n";  // no battle_bgm
  StartGame();
  // The troop id is trimmed for the lookup, as " slime_pair " shows below, but the error quotes it
  // as it was given, spaces included.
  EXPECT_FALSE(host.StartBattle(" dragons ", true, "", false, &error));
  EXPECT_EQ(error, "敵の組がありません:  dragons ");

  services.playing = "town.ogg";
  // Copied right before the battles start; a draw of the field generator in between would put
  // every seed below out of step.
  std::uint64_t state = host.world.rng.state;
  const std::uint64_t increment = host.world.rng.increment;
  std::vector<std::uint64_t> seeds;
  for (int i = 0; i < 2; ++i) {
    // Each battle takes two draws, the upper half of the seed first. The first draw has a
    // statement of its own because the two sides of "|" may be evaluated in either order.
    const std::uint64_t high = EventsReferencePcg(&state, increment);
    seeds.push_back(high << 32u | EventsReferencePcg(&state, increment));
  }
  EXPECT_NE(seeds[0], seeds[1]);
  for (const std::uint64_t seed : seeds) {
    ASSERT_TRUE(host.StartBattle(" slime_pair ", true, "", false, &error)) << error;
    Pcg32 expected;
    expected.Seed(seed);
    // Equal states also mean that starting a battle draws nothing from the battle's own generator.
    EXPECT_EQ(host.battle.rng.state, expected.state);
  }
  // Two battles moved the field generator by four draws in all, so nothing else in StartBattle
  // uses it.
  EXPECT_EQ(host.world.rng.state, state);
  EXPECT_EQ(host.scene, kRpgBattleScene);
  EXPECT_EQ(host.battleTroop, "slime_pair");
  EXPECT_TRUE(host.battleReturnsToField);
  EXPECT_FALSE(host.sceneNested);
  EXPECT_EQ(host.bgmBeforeBattle, "town.ogg") << "kept even when no battle music plays";
  EXPECT_EQ(services.bgm, (std::vector<std::string>{})) << "no troop or system battle music";
  EXPECT_EQ(services.sounds, (std::vector<std::string>{"encounter", "encounter"}));
  EXPECT_TRUE(Logged("戦闘: slime_pair（逃げられる）"));

  // The troop's escape rule wins over the caller; the background comes
  // from the argument, the troop, then the map.
  services.files.erase("table/rpg_system");
  services.bgm.clear();
  services.files["table/rpg_troop"] = "id!,members!,can_escape:bool,back,bgm,say\n"
                                      "pair,\"slime@0,0\",false,,,\nboss,\"slime@0,0\",true,cave.png,boss.ogg,\n"
                                      "slime_pair,\"slime@0,0\",true,,,\n";
  services.files["table/rpg_map"] = "id!,title,bgm,back,steps:int[0..999],can_save:bool,can_escape:bool\n"
                                    "town,町,,grass.png,0,true,true\nfield,草原,,,20,true,true\n";
  StartGame();
  EventsFakeScreen screen;
  host.battleScreen = &screen;
  struct Case {
    const char* troop;
    const char* background;
    bool nested;
    const char* shown;
    bool escape;
  };
  // The caller allows escape each time, yet "pair" forbids it. The backgrounds show the order:
  // "sea.png" is the trimmed argument, "cave.png" belongs to the boss troop, and "grass.png" comes
  // from the town's row because "pair" names none.
  for (const Case& c : {Case{"pair", " sea.png ", true, "sea.png", false}, Case{"boss", "", false, "cave.png", true},
                        Case{"pair", "", false, "grass.png", false}}) {
    ASSERT_TRUE(host.StartBattle(c.troop, true, c.background, c.nested, &error)) << error;
    EXPECT_EQ(screen.opened, c.shown) << c.troop;
    EXPECT_EQ(host.battle.canEscape, c.escape) << c.troop;
    EXPECT_EQ(host.battleCanEscape, c.escape) << c.troop;
  }
  // Only the first case asked for nesting; starting the later ones without it does not clear the
  // flag. The result still reads "cancel" because no battle here has finished.
  EXPECT_TRUE(host.sceneNested);
  EXPECT_EQ(host.sceneResult, "cancel");
  EXPECT_TRUE(Logged("戦闘: pair（逃げられない）"));
  EXPECT_EQ(services.bgm, (std::vector<std::string>{"sound/bgm/title.ogg@0", "boss.ogg@0", "sound/bgm/title.ogg@0"}))
      << "the troop's music, else the system's";
}

// Starts each test inside a running battle, with the fake screen in place of the mode's own.
class RpgHostBattleTest : public RpgHostEventsTest {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, as it connects the services and map files that StartGame
    // reads; googletest does not call it for an override.
    RpgHostEventsTest::SetUp();
    StartGame();
    // Set before StartBattle, so that the fake is the screen that gets opened.
    host.battleScreen = &screen;
    std::string error;
    ASSERT_TRUE(host.StartBattle("slime_pair", true, "", false, &error)) << error;
  }
  // Frames until the battle has ended (at most `frames`).
  std::string RunBattle(std::vector<std::string>* words, int frames = 400) {
    std::string result;
    // Returns the result of the last frame, while the words gather over all frames. The frame
    // limit turns a battle that never ends into a failed expectation instead of a hanging test.
    for (int i = 0; i < frames && host.scene == kRpgBattleScene; ++i) result = host.UpdateBattle(1.0f / 60, words);
    return result;
  }

  EventsFakeScreen screen;
};

TEST_F(RpgHostBattleTest, CommandsAreAskedMemberByMemberWithBackAndEscape) {
  std::string result;
  std::vector<std::string> words;
  rpg::RpgBattleCommand attack{rpg::kRpgCommandAttack, "", 1, 0};
  result = host.UpdateBattle(0.1f, &words);
  EXPECT_EQ(screen.asked, (std::vector<std::int32_t>{0}));
  screen.choices.push_back({{}, true});  // back on the first member
  result = host.UpdateBattle(0.1f, &words);
  EXPECT_EQ(host.battleActorCursor, 0);
  screen.choices.push_back({attack, false});
  result = host.UpdateBattle(0.1f, &words);
  result = host.UpdateBattle(0.1f, &words);
  EXPECT_EQ(host.battleActorCursor, 1);
  // Member 0 appears twice because going back from the first member has nowhere to go and asks the
  // same one again.
  EXPECT_EQ(screen.asked, (std::vector<std::int32_t>{0, 0, 1}));
  screen.choices.push_back({{}, true});  // back to the first
  result = host.UpdateBattle(0.1f, &words);
  EXPECT_EQ(host.battleActorCursor, 0);

  // Escape from the first member asks nobody after it.
  screen.choices.push_back({rpg::RpgBattleCommand{rpg::kRpgCommandEscape, "", 0, -1}, false});
  result = host.UpdateBattle(0.1f, &words);
  result = host.UpdateBattle(0.1f, &words);
  EXPECT_EQ(host.battlePhase, 1);
  // The fourth request is member 0 again after the step back. Member 1 is not asked, since escape
  // is chosen for the whole party.
  EXPECT_EQ(screen.asked.size(), 4u);
  EXPECT_TRUE(result.empty());
}

TEST_F(RpgHostBattleTest, AnAutomaticWinRaisesLevelUpsAndBringsTheFieldMusicBack) {
  host.bgmBeforeBattle = "town.ogg";
  // 19 points put both members close enough to the next level for this win to raise them. One HP
  // on each enemy keeps the battle short.
  for (rpg::RpgActorState& actor : rpg::RpgState::Instance().actors) actor.exp = 19;
  for (rpg::RpgBattler& enemy : host.battle.enemies) enemy.hp = 1;
  host.autoBattle = true;
  std::vector<std::string> words;
  const std::string result = RunBattle(&words);
  EXPECT_TRUE(screen.asked.empty()) << "no command is asked on automatic";
  EXPECT_EQ(result, "");
  // The order matters to a script reading the words: level-ups in party order, then the win.
  EXPECT_EQ(words, (std::vector<std::string>{"levelup:hero", "levelup:mage", "win:slime_pair"}));
  EXPECT_EQ(host.scene, kRpgFieldScene);
  EXPECT_EQ(host.lastBattleResult, 1);
  EXPECT_EQ(services.bgm.back(), "town.ogg@300");
  EXPECT_EQ(screen.closes, 1);
}

TEST_F(RpgHostBattleTest, EndingsGiveTheirWordsAndTheDefeatRule) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  struct Case {
    std::int32_t outcome;
    bool nested;
    const char* rule;  ///< null: no defeat row
    const char* inn;
    const char* result;
    const char* scene_result;
    std::vector<std::string> words;
  };
  // A nested battle reports "rpg_scene_done" and leaves win or lose in sceneResult; the inn rule
  // does not act there even with an inn map set. Outside nesting, the inn rule is trimmed and
  // matched without regard to case, and it needs an inn map. With no map or no rule, the result is
  // "defeat".
  for (const Case& c : {Case{1, true, "event", "", "rpg_scene_done", "win", {"win:slime_pair"}},
                        Case{2, true, "inn", "field", "rpg_scene_done", "lose", {}},
                        Case{3, false, "event", "", "", "", {"escape:slime_pair"}},
                        Case{0, false, "event", "", "", "", {}},
                        Case{2, false, " INN ", "field", "", "", {"defeat_inn"}},
                        Case{2, false, "inn", "", "defeat", "", {}},
                        Case{2, false, nullptr, "field", "defeat", "", {}}}) {
    if (c.rule != nullptr) {
      host.database.system["defeat"] = c.rule;
    } else {
      host.database.system.erase("defeat");
    }
    state.innMap = c.inn;
    // An odd amount shows the rounding: the inn takes half, and 101 leaves 50.
    state.SetGold(101);
    for (rpg::RpgActorState& actor : state.actors) actor.hp = 0;
    // Without a fade the transfer to the inn is finished when FinishBattle returns, so the map can
    // be checked at once.
    host.fadeSeconds = 0.0f;
    // Written directly, without loading a map; it is only a mark that shows whether a transfer
    // took place.
    host.currentMap = "town";
    host.sceneNested = c.nested;
    host.sceneResult.clear();
    host.scene = kRpgBattleScene;
    std::string result;
    std::vector<std::string> words;
    // Called with a chosen outcome instead of playing rounds, so each ending is reached without
    // depending on the battle's random draws.
    host.FinishBattle(c.outcome, &result, &words);
    const std::string label = std::to_string(c.outcome) + (c.nested ? " nested" : "") + " " + (c.rule ? c.rule : "-");
    EXPECT_EQ(result, c.result) << label;
    EXPECT_EQ(host.sceneResult, c.scene_result) << label;
    EXPECT_EQ(words, c.words) << label;
    EXPECT_EQ(host.scene, kRpgFieldScene) << label;
    const bool at_inn = c.words == std::vector<std::string>{"defeat_inn"};
    EXPECT_EQ(state.gold, at_inn ? 50 : 101) << label;
    EXPECT_EQ(host.currentMap, at_inn ? "field" : "town") << label;
    for (const rpg::RpgActorState& actor : state.actors) {
      EXPECT_EQ(actor.hp, at_inn ? rpg::ActorMaxHp(host.database, actor) : 0) << label;
      if (at_inn) EXPECT_TRUE(actor.states.empty()) << label;
    }
  }
  // With no music remembered from before the battle, the battle music is stopped rather than
  // replaced.
  host.bgmBeforeBattle.clear();
  std::string result;
  std::vector<std::string> words;
  host.FinishBattle(1, &result, &words);
  EXPECT_EQ(services.bgm.back(), "stop@300");
}

TEST_F(RpgHostEventsTest, TheModesOwnScreenPlaysABattleOnDecidePresses) {
  StartGame();
  rpg::testing_screen::ScreenRecordingDc dc;
  UiInputState input;
  // No battleScreen is set here, so the host uses its own, which takes its input and drawing
  // target from battleLink.
  host.battleLink.input = &input;
  host.battleLink.drawContext = &dc;
  std::string error;
  ASSERT_TRUE(host.StartBattle("slime_pair", true, "", false, &error)) << error;
  // Has to follow StartBattle, which fills the list of enemies.
  for (rpg::RpgBattler& enemy : host.battle.enemies) enemy.hp = 1;
  const std::int32_t gold = rpg::RpgState::Instance().gold;
  std::vector<std::string> words;
  std::string result;
  for (int frame = 0; frame < 2000 && host.scene == kRpgBattleScene; ++frame) {
    // Pressed on even frames and released on odd ones, so each press is a separate one and the
    // menus are confirmed step by step.
    input.triggers = frame % 2 == 0 ? kUiNavConfirm : 0;  // "attack", then the first enemy
    result = host.UpdateBattle(1.0f / 60, &words);
  }
  EXPECT_EQ(host.scene, kRpgFieldScene);
  EXPECT_EQ(result, "");
  // Only the last word is compared, since level-ups may come before the win.
  EXPECT_EQ(words.back(), "win:slime_pair");
  EXPECT_EQ(rpg::RpgState::Instance().gold, gold + 15);
  // The view must let go of the battle once it is closed, so that it does not go on reading a
  // battle that has ended.
  EXPECT_EQ(host.battleView.model, nullptr) << "the screen was closed";
}

}  // namespace
}  // namespace torvex::game2d
