// The tactics battle menu with its end-turn confirmation, the skill and item
// pick window, and the battle UI object: its settings, touch buttons, panel
// layers and board input from keys, mouse, wheel and touch, on a recording
// draw context at 1280 x 720 and text size 24.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rpg_screen_test_dc.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/genres/tactics/tactics_ui.h"

namespace torvex::tac {
namespace {

using rpg::testing_screen::Keys;
using rpg::testing_screen::Press;
using rpg::testing_screen::ScreenRecordingDc;
using Draw = ScreenRecordingDc::Draw;

// Runs the battle menu, the pick window and the battle UI against a recording draw context and
// checks labels, results, sounds, layout and the input they produce. Menus are opened, given time
// to finish opening and then fed one key per step; the result is read from the object once a step
// says it is over. Board input goes through one UI whose cursor, last pointer position, wheel
// total and current press carry over from frame to frame, so the order of calls inside a test
// matters. Layout numbers follow from the screen size, text size 24 and margins of 16.
std::vector<std::string> Labels(const UiMenuList& list) {
  std::vector<std::string> out;
  for (const UiMenuItem& item : list.Items()) out.push_back(item.label + (item.enabled ? "" : " (off)"));
  return out;
}

// Opens the menu and lets 0.2 seconds pass, so a test starts with a window that takes keys. Later
// steps default to no time at all, which keeps a newly opened confirmation in its opening state
// until a test lets time pass. Step returns true while the menu is still up.
struct MenuFixture {
  ScreenRecordingDc dc;
  TacticsBattleMenu menu;
  MenuFixture(const std::vector<std::string>& items, std::int32_t units, bool save) {
    menu.Open(items, units, save);
    Step(0, 0.2f);
  }
  bool Step(std::uint32_t bits, float dt = 0) { return menu.Update(Keys(bits), dt, &dc); }
};

TEST(TacticsBattleMenu, EndTurnAndConfirmation) {
  // The 0 is the number of units still able to act; with 1, as in the second fixture, ending the
  // turn asks first.
  MenuFixture all_done({}, 0, true);
  EXPECT_EQ(Labels(all_done.menu.menu_list), (std::vector<std::string>{"手番を終える", "ユニット一覧", "セーブ"}));
  EXPECT_FALSE(all_done.Step(kUiNavConfirm));
  EXPECT_EQ(all_done.menu.result, "menu:end_turn") << "nobody left to act: no question";
  EXPECT_FALSE(all_done.menu.active);

  MenuFixture f({}, 1, true);
  EXPECT_TRUE(f.Step(kUiNavConfirm));
  EXPECT_TRUE(f.menu.confirming);
  EXPECT_EQ(f.menu.answer_list.SelectedItem()->label, "はい");
  // No time has passed since the question appeared, so this key is ignored. If it counted, a
  // double press on the first row would answer はい and end the turn unasked.
  EXPECT_TRUE(f.Step(kUiNavConfirm)) << "the confirmation is still opening";
  EXPECT_TRUE(f.Step(0, 0.2f));
  EXPECT_TRUE(f.Step(kUiNavMenu)) << "the menu button leaves the confirmation up";
  EXPECT_TRUE(f.menu.confirming);
  EXPECT_TRUE(f.Step(kUiNavDown));
  EXPECT_TRUE(f.Step(kUiNavConfirm)) << "いいえ";
  // Declining goes back to the menu with its cursor on the row that asked, rather than closing
  // everything.
  EXPECT_FALSE(f.menu.confirming);
  EXPECT_TRUE(f.menu.active);
  EXPECT_EQ(f.menu.menu_list.Cursor(), 0);

  EXPECT_TRUE(f.Step(kUiNavConfirm));
  f.Step(0, 0.2f);
  // Cancel backs out one level, from the question to the menu, just as いいえ does.
  EXPECT_TRUE(f.Step(kUiNavCancel));
  EXPECT_FALSE(f.menu.confirming);
  EXPECT_TRUE(f.menu.active);

  EXPECT_TRUE(f.Step(kUiNavConfirm));
  f.Step(0, 0.2f);
  EXPECT_FALSE(f.Step(kUiNavConfirm)) << "はい";
  EXPECT_EQ(f.menu.result, "menu:end_turn");
  // Both windows have to be gone in the frame of the answer, since no further step would close
  // them.
  EXPECT_FALSE(f.menu.menu_window.IsOpen());
  EXPECT_FALSE(f.menu.confirm_window.IsOpen());
}

TEST(TacticsBattleMenu, ItemTextsAndSave) {
  // An entry is a key with an optional label after a colon. "units" has none and takes the
  // standard text; ":skipped" has an empty key and is dropped, so keys and rows stay in step; save
  // is turned off by the false at the end.
  MenuFixture f({"diary:日記", "units", ":skipped", "save:Keep"}, 0, false);
  EXPECT_EQ(f.menu.keys, (std::vector<std::string>{"diary", "units", "save"}));
  EXPECT_EQ(Labels(f.menu.menu_list), (std::vector<std::string>{"日記", "ユニット一覧", "Keep (off)"}));
  // Row 2 is the disabled save: deciding on it buzzes and leaves the menu open, with no result
  // given.
  f.menu.menu_list.SetCursor(2);
  EXPECT_TRUE(f.Step(kUiNavConfirm));
  EXPECT_EQ(f.dc.LastSound(), "buzzer");
  EXPECT_TRUE(f.menu.active);
  f.menu.menu_list.SetCursor(0);
  EXPECT_FALSE(f.Step(kUiNavConfirm));
  EXPECT_EQ(f.menu.result, "menu:diary");

  MenuFixture plain({"save", "quit"}, 0, false);
  // A key without a label or a standard text shows its text id, "tac_menu_quit", so a missing text
  // is visible on screen.
  EXPECT_EQ(Labels(plain.menu.menu_list), (std::vector<std::string>{"セーブ (off)", "tac_menu_quit"}));

  // Only empty keys: an empty menu that a decide leaves alone and the menu
  // button closes with no result.
  MenuFixture empty({":a", ":"}, 0, true);
  EXPECT_TRUE(empty.menu.keys.empty());
  EXPECT_TRUE(empty.Step(kUiNavConfirm));
  EXPECT_FALSE(empty.Step(kUiNavMenu));
  EXPECT_EQ(empty.menu.result, "");
  EXPECT_EQ(empty.dc.LastSound(), "cancel");
}

TEST(TacticsBattleMenu, Layout) {
  MenuFixture f({}, 0, true);
  // Both windows are centred on 1280 x 720: 504 + 272 / 2 = 640 and 290 + 140 / 2 = 360, and for
  // the question 336 + 608 / 2 = 640.
  EXPECT_FLOAT_EQ(f.menu.menu_window.x, 504);
  EXPECT_FLOAT_EQ(f.menu.menu_window.y, 290);
  EXPECT_FLOAT_EQ(f.menu.menu_window.width, 272);
  EXPECT_FLOAT_EQ(f.menu.menu_window.height, 140);
  EXPECT_FLOAT_EQ(f.menu.confirm_window.x, 336);
  EXPECT_FLOAT_EQ(f.menu.confirm_window.y, 290);
  EXPECT_FLOAT_EQ(f.menu.confirm_window.width, 608);
  EXPECT_FLOAT_EQ(f.menu.confirm_window.height, 140);
  f.dc.width = 400;
  f.menu.Layout(&f.dc);
  EXPECT_FLOAT_EQ(f.menu.confirm_window.width, 368) << "never wider than the screen less 32";
}

// Builds an entry with the fields the tests vary. A cost or count of -1 means there is none to
// show; the name stays empty, so the row falls back on the id.
TacticsPickEntry Entry(std::string id, std::int32_t mp_cost, std::int32_t count, bool usable = true) {
  TacticsPickEntry e;
  e.id = std::move(id);
  e.mp_cost = mp_cost;
  e.count = count;
  e.usable = usable;
  return e;
}

TEST(TacticsPickWindow, RowsRangesAndHeader) {
  TacticsPickWindow w;
  TacticsPickEntry named = Entry("potion", 4, 3);
  named.name = "薬";
  // The potion has both a cost of 4 and a count of 3, and the count wins the value column. With
  // neither, as for "look", the column is empty.
  w.Open(kTacPickItems, {named, Entry("fire", 5, -1), Entry("look", -1, -1)}, 2, 9);
  std::vector<std::string> values;
  for (const UiMenuItem& item : w.list.Items()) values.push_back(item.label + "|" + item.value);
  EXPECT_EQ(values, (std::vector<std::string>{"薬|×3", "fire|MP 5", "look|"}));
  EXPECT_EQ(w.HeaderText(), "") << "items show no MP";
  // The header is worked out from the fields whenever it is asked for, so changing the kind in
  // place is enough. A maximum of 0 hides it even for skills.
  w.kind = kTacPickSkills;
  EXPECT_EQ(w.HeaderText(), "MP 2/9");
  w.mp_max = 0;
  EXPECT_EQ(w.HeaderText(), "");

  struct Range {
    std::int32_t min, max;
    const char* text;
  };
  // The odd bands: a start of -1 is raised to 0, and an end below the start, as in 3 to 1, shows
  // the start alone. Two numbers appear only when the end is really further.
  for (const Range r :
       {Range{2, 2, "射程 2"}, Range{-1, 0, "射程 0"}, Range{1, 3, "射程 1〜3"}, Range{3, 1, "射程 3"}}) {
    TacticsPickEntry e;
    e.range_min = r.min;
    e.range_max = r.max;
    EXPECT_EQ(w.RangeText(e), r.text);
  }
}

TEST(TacticsPickWindow, LayoutForEightEntries) {
  ScreenRecordingDc dc;
  TacticsPickWindow w;
  w.Open(kTacPickSkills, std::vector<TacticsPickEntry>(8, Entry("a", 1, -1)), 5, 5);
  w.Layout(&dc);
  // Eight entries but five visible rows; the others are reached by scrolling, so the height does
  // not grow with the list.
  EXPECT_EQ(w.list.VisibleRows(), 5);
  EXPECT_FLOAT_EQ(w.window.width, 416);
  // Sits against the right margin: 848 + 416 = 1264, which is 1280 - 16.
  EXPECT_FLOAT_EQ(w.window.x, 848);
  EXPECT_FLOAT_EQ(w.window.height, 336);
  EXPECT_FLOAT_EQ(w.window.y, 201.6f);
  dc.height = 460;  // reaches below H - 16: moves up
  w.Layout(&dc);
  // The bottom limit is 460 - 16 = 444, so the top moves to 444 - 336 = 108.
  EXPECT_FLOAT_EQ(w.window.y, 108);
  dc.height = 400;  // but never above 2s + 24
  w.Layout(&dc);
  // The bottom limit would give 384 - 336 = 48, but the upper limit of 2 x 24 + 24 = 72 wins. On a
  // screen this low the window runs past the bottom margin.
  EXPECT_FLOAT_EQ(w.window.y, 72);
}

TEST(TacticsPickWindow, UnaffordableSkillStaysOpen) {
  ScreenRecordingDc dc;
  UiTextCache cache;
  TacticsPickWindow w;
  TacticsPickEntry fire = Entry("fire", 5, -1, false);
  fire.reason = "tac_pick_no_mp";
  fire.description = "炎で焼く\\n二行目";
  TacticsPickEntry heal = Entry("heal", 1, -1);
  heal.support = true;
  w.Open(kTacPickSkills, {fire, heal}, 2, 9);
  // Reading the flag clears it. Opening counts as a change, so a caller that refreshes on this
  // flag also gets the first selected entry.
  EXPECT_TRUE(w.TakeChanged());
  EXPECT_FALSE(w.TakeChanged());
  std::int32_t index = -1;
  bool cancelled = false;
  EXPECT_FALSE(w.Update(Keys(0), 0.2f, &dc, &index, &cancelled));
  // An unusable entry can be selected and read, but deciding on it buzzes, returns false and
  // leaves the window open. Update returns true once the window is finished, whether by a choice
  // or by cancel.
  EXPECT_FALSE(w.Update(Keys(kUiNavConfirm), 0, &dc, &index, &cancelled));
  EXPECT_EQ(dc.LastSound(), "buzzer");
  EXPECT_TRUE(w.active);
  // The reason is a text id that is looked up and joined to the range on the first line; the
  // second line is the description.
  EXPECT_EQ(w.DetailLines(), (std::vector<std::string>{"射程 1  MP が足りない", "炎で焼く"}));
  w.Draw(&dc, &cache, 24, 17);
  const auto warn = std::count_if(dc.draws.begin(), dc.draws.end(),
                                  [](const Draw& d) { return d.kind == 'r' && d.colour == 0xFFA0A0FFu; });
  EXPECT_EQ(warn, 1) << "the first detail line in light red";

  EXPECT_FALSE(w.Update(Keys(kUiNavDown), 0, &dc, &index, &cancelled));
  EXPECT_TRUE(w.TakeChanged());
  // Heal is usable, so the first line holds the range without a reason after it.
  EXPECT_EQ(w.DetailLines()[0], "射程 1");
  EXPECT_TRUE(w.Update(Keys(kUiNavConfirm), 0, &dc, &index, &cancelled));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(w.active);

  w.Open(kTacPickSkills, {fire, heal}, 2, 9);
  // Past the end, the cursor is held at the last entry, so 99 selects index 1.
  w.SetCursor(99);
  EXPECT_EQ(w.Selected()->id, "heal");
  // Reopening starts the opening again, so time must pass before the cancel key counts.
  w.Update(Keys(0), 0.2f, &dc, &index, &cancelled);
  EXPECT_TRUE(w.Update(Keys(kUiNavCancel), 0, &dc, &index, &cancelled));
  EXPECT_TRUE(cancelled);
  w.Open(kTacPickItems, {}, 0, 0);
  w.SetCursor(3);
  // An empty list has no selection, so callers must expect null. The details are still two lines,
  // both empty, which lets drawing rely on the count.
  EXPECT_EQ(w.Selected(), nullptr);
  EXPECT_EQ(w.DetailLines(), (std::vector<std::string>{"", ""}));
}

TEST(TacticsUi, SetParamAcceptsOnlyItsValues) {
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
  };
  // The refusals cover a fraction and out-of-range values for a whole number, "nan", trailing
  // letters, an empty value, a word that is no switch and an unknown name. Blanks around a value
  // are allowed, and a speed may have a fraction.
  const Case cases[] = {
      {"font_size", "24.5", false}, {"font_size", "7", false},     {"font_size", "97", false},
      {"font_size", "nan", false},  {"font_size", "32x", false},   {"font_size", "", false},
      {"enemy_speed", "0", false},  {"enemy_speed", "61", false},  {"move_speed", "-1", false},
      {"show_grid", "yes", false},  {"bench", "1", false},         {"font_size", " 32 ", true},
      {"enemy_speed", "60", true},  {"move_speed", "\t2.5", true}, {"show_grid", "on", true},
  };
  TacticsUi ui;
  for (const Case& c : cases) EXPECT_EQ(ui.SetParam(c.name, c.value), c.accepted) << c.name << "=" << c.value;
  EXPECT_EQ(ui.text_size, 32);
  // The text size is handed on to the seven windows, which keep a copy of their own. A window
  // added to the UI needs the same, and an entry here.
  for (const std::int32_t size :
       {ui.command_window.text_size, ui.preview.text_size, ui.unit_panel.text_size, ui.terrain_panel.text_size,
        ui.log.text_size, ui.menu.text_size, ui.pick_window.text_size}) {
    EXPECT_EQ(size, 32);
  }
  EXPECT_FLOAT_EQ(ui.enemy_speed, 60);
  EXPECT_FLOAT_EQ(ui.move_speed, 2.5f);
  EXPECT_TRUE(ui.overlay.show_grid);
  EXPECT_TRUE(ui.SetParam("show_grid", "0"));
  // "on" switched the grid on above and "0" switches it off, so the switch takes both words and
  // digits.
  EXPECT_FALSE(ui.overlay.show_grid);
}

TEST(TacticsUi, TouchButtonBoxes) {
  ScreenRecordingDc dc;
  struct Case {
    std::int32_t button;
    float x, y, width, height;
  };
  // The margins are 16: back ends at 1144 + 120 = 1264 and 656 + 48 = 704. Decide ends at 1136, 8
  // pixels before back begins. A number that is no button gives an empty box.
  const Case cases[] = {{kTacButtonDecide, 1016, 656, 120, 48},
                        {kTacButtonBack, 1144, 656, 120, 48},
                        {kTacButtonNext, 16, 16, 120, 48},
                        {kTacButtonMenu, 1216, 16, 48, 48},
                        {7, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starts from -1, so the zeros expected for the unknown button prove that the outputs were
    // written.
    float x = -1, y = -1, w = -1, h = -1;
    TacticsTouchButtonRect(&dc, 24, c.button, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{c.x, c.y, c.width, c.height})) << c.button;
  }
  EXPECT_EQ(HitTacticsTouchButton(&dc, 24, 1016, 656), kTacButtonDecide);
  // A box includes its left and top edges and excludes the right and bottom ones. Here x 1136 is
  // just past decide and still short of back at 1144, so it hits neither.
  EXPECT_EQ(HitTacticsTouchButton(&dc, 24, 1136, 700), kTacButtonNone) << "right edge excluded";
  EXPECT_EQ(HitTacticsTouchButton(&dc, 24, 1263.9f, 703.9f), kTacButtonBack);
  EXPECT_EQ(HitTacticsTouchButton(&dc, 24, 1216, 63), kTacButtonMenu);
}

/// A 20 x 20 board of 32-pixel cells at the screen's corner.
struct BoardFixture {
  ScreenRecordingDc dc;
  TacticsUi ui;
  TacticsBoardGeometry geometry;
  TacticsBoardInput in;
  BoardFixture() {
    geometry.cell_width = geometry.cell_height = 32;
    geometry.columns = geometry.rows = 20;
    ui.cursor.SetBoardSize(20, 20);
  }
  // Fills the same input object frame after frame, so a field left over from an earlier frame
  // would show up in the next check.
  const TacticsBoardInput& Read(const UiInputState& pointer, const Game2DInputFrame& actions = {}) {
    return ui.ReadBoardInput(&in, actions, pointer, geometry, &dc, 1.0f / 60);
  }
  // One frame of touch. A tap takes a press, perhaps some travel with the finger down, and a
  // release with down false; leaving out the release would keep the press going into the next
  // call.
  const TacticsBoardInput& Finger(float x, float y, bool down, bool pressed, bool released) {
    UiInputState s;
    s.touch = 1;
    s.pointerX = x;
    s.pointerY = y;
    s.pointerActive = down ? 1 : 0;
    s.pointerPressed = pressed ? 1 : 0;
    s.pointerReleased = released ? 1 : 0;
    return Read(s);
  }
  // One frame with the mouse present; nav adds menu keys, so that a click and a key can fall into
  // the same frame.
  const TacticsBoardInput& Mouse(float x, float y, bool pressed, float wheel = 0, std::uint32_t nav = 0) {
    UiInputState s = Keys(nav);
    s.pointerActive = 1;
    s.pointerPressed = pressed ? 1 : 0;
    s.pointerX = x;
    s.pointerY = y;
    s.wheel = wheel;
    return Read(s);
  }
};

TEST(TacticsUi, ActionKeysAndCursorSteps) {
  struct Case {
    std::uint32_t bit;
    bool TacticsBoardInput::*field;
  };
  const Case cases[] = {
      {kGame2DButtonInteract, &TacticsBoardInput::decide},     {kGame2DButtonConfirm, &TacticsBoardInput::decide},
      {kGame2DButtonCancel, &TacticsBoardInput::cancel},       {kGame2DButtonAttack, &TacticsBoardInput::next_unit},
      {kGame2DButtonGuard, &TacticsBoardInput::previous_unit}, {kGame2DButtonSlow, &TacticsBoardInput::toggle},
      {kGame2DButtonPause, &TacticsBoardInput::menu},          {kGame2DButtonMenu, &TacticsBoardInput::menu}};
  for (const Case& c : cases) {
    BoardFixture f;
    Game2DInputFrame frame;
    frame.pressed = 1u << c.bit;
    f.Read(UiInputState{}, frame);
    EXPECT_TRUE(f.in.*c.field) << c.bit;
    frame.held = frame.pressed;
    frame.pressed = 0;
    f.Read(UiInputState{}, frame);
    // These actions answer to the press itself. If holding counted, one long press would decide or
    // change unit again in each frame.
    EXPECT_FALSE(f.in.*c.field) << "held only: " << c.bit;
  }
  BoardFixture f;
  Game2DInputFrame frame;
  // A cursor step to the right with dash held, which makes the step 4 cells: from 0 to 4. The
  // overlay's cursor is updated in the same call, so the drawing does not lag behind.
  frame.moveX = 1;
  frame.held = 1u << kGame2DButtonDash;
  f.Read(UiInputState{}, frame);
  EXPECT_TRUE(f.in.fast);
  EXPECT_TRUE(f.in.cursor_moved);
  EXPECT_EQ(f.in.cursor_x, 4) << "the fast step";
  EXPECT_EQ(f.ui.overlay.cursor_x, 4);
  // Both buttons go down in one frame. Cancel clears decide, so no caller has to settle which one
  // counts.
  frame.pressed = 1u << kGame2DButtonConfirm | 1u << kGame2DButtonCancel;
  f.Read(UiInputState{}, frame);
  EXPECT_FALSE(f.in.decide) << "cancel wins";
}

TEST(TacticsUi, MouseHoverClickAndWheel) {
  BoardFixture f;
  // x 101 / 32 is column 3 and y 69 / 32 is row 2. Hovering moves the cursor without deciding.
  f.Mouse(3 * 32 + 5, 2 * 32 + 5, false);
  EXPECT_EQ(f.in.cursor_x, 3);
  EXPECT_EQ(f.in.hover_y, 2);
  Game2DInputFrame left;
  left.moveX = -1;
  UiInputState still;
  still.pointerActive = 1;
  still.pointerX = 3 * 32 + 5;
  still.pointerY = 2 * 32 + 5;
  // The pointer still rests over column 3. Were its position applied without checking for
  // movement, the key's step to column 2 would be undone in the same frame.
  f.Read(still, left);
  EXPECT_EQ(f.in.cursor_x, 2) << "a pointer that stays put does not pull the cursor back";

  // Cancel in the frame of a click: the cursor moves, decide is cleared.
  f.Mouse(7 * 32, 7 * 32, true, 0, kUiNavCancel);
  EXPECT_EQ(f.in.cursor_x, 7);
  EXPECT_TRUE(f.in.cancel);
  EXPECT_FALSE(f.in.decide);
  f.Mouse(7 * 32, 7 * 32, true);
  EXPECT_TRUE(f.in.decide);
  // The cursor still stands on a valid cell, 7,7, so a click outside the board must not count as
  // deciding there.
  f.Mouse(5000, 5000, true);
  EXPECT_FALSE(f.in.decide) << "a click off the board";

  // Wheel travel is added up until it makes a whole step: 0.5 does nothing, the second 0.5 reaches
  // 1 and goes to the previous unit. The total is used up by that, since -1 is then enough for the
  // next unit.
  f.Mouse(5000, 5000, false, 0.5f);
  EXPECT_FALSE(f.in.previous_unit);
  f.Mouse(5000, 5000, false, 0.5f);
  EXPECT_TRUE(f.in.previous_unit);
  f.Mouse(5000, 5000, false, -1);
  EXPECT_TRUE(f.in.next_unit);
  EXPECT_FALSE(f.ui.TouchButtonsShown());
}

TEST(TacticsUi, TouchTapDragAndButtons) {
  BoardFixture f;
  // 11 pixels of travel is still a tap: the first moves the cursor, the
  // second on the same cell decides.
  for (int tap = 0; tap < 2; ++tap) {
    f.Finger(100, 100, true, true, false);
    // x 100 and x 111 both fall into column 3, and the pan stays at 0 while the travel is below
    // the limit, so a slightly shaky tap does not shift the board.
    f.Finger(111, 100, true, false, false);
    EXPECT_FLOAT_EQ(f.in.pan_x, 0);
    f.Finger(111, 100, false, false, true);
    // The outcome is settled on release. The first tap brings the cursor to 3,3; the second finds
    // it there and decides.
    EXPECT_EQ(f.in.gesture, tap == 0 ? kGestureMoved : kGestureDecide);
    EXPECT_EQ(f.in.decide, tap == 1);
  }
  EXPECT_EQ(f.in.cursor_x, 3);
  EXPECT_TRUE(f.ui.TouchButtonsShown());

  // 12 pixels is a drag: the first pan is the whole way, then frame by frame.
  f.Finger(100, 100, true, true, false);
  f.Finger(112, 100, true, false, false);
  // The pan runs against the finger: 12 to the right moves the view 12 to the left, so the board
  // seems to follow the touch. The next frame counts from the last position, 115 - 112 = 3 and 96
  // - 100 = -4.
  EXPECT_FLOAT_EQ(f.in.pan_x, -12);
  f.Finger(115, 96, true, false, false);
  EXPECT_FLOAT_EQ(f.in.pan_x, -3);
  EXPECT_FLOAT_EQ(f.in.pan_y, 4);
  f.Finger(115, 96, false, false, true);
  EXPECT_EQ(f.in.gesture, kGestureDragEnd);
  // The finger lifts at 115,96, which is cell 3,3 under the cursor. Taken as a tap it would
  // decide, so having dragged must rule that out.
  EXPECT_FALSE(f.in.decide);
  EXPECT_FALSE(f.ui.dragging);

  // A press on もどる cancels and never reaches the cursor, however it moves.
  f.Finger(1150, 660, true, true, false);
  // Buttons act when pressed, while taps on the board wait for the release.
  EXPECT_TRUE(f.in.cancel);
  EXPECT_EQ(f.in.button, kTacButtonBack);
  // 200,200 is on the board, but the press began on a button, and that is remembered until the
  // finger lifts. Otherwise sliding off the button would pan the board or move the cursor.
  f.Finger(200, 200, true, false, false);
  EXPECT_FLOAT_EQ(f.in.pan_x, 0);
  EXPECT_EQ(f.in.gesture, 0);
  f.Finger(200, 200, false, false, true);
  EXPECT_EQ(f.in.gesture, 0);
  EXPECT_EQ(f.in.cursor_x, 3);
  EXPECT_FALSE(f.ui.press_on_button);

  f.Finger(1020, 660, true, true, false);
  EXPECT_TRUE(f.in.decide);
  EXPECT_EQ(f.in.button, kTacButtonDecide);
}

TEST(TacticsUi, AnimateAndLayers) {
  ScreenRecordingDc dc;
  TacticsUi ui;
  ui.command_window.Open({kTacCommandWait});
  ui.preview.Show("a", "b", TacticsAttackPreview{}, 1, 1, 1, 1);
  ui.Animate(UiInputState{}, 0.2f);
  // Animating it here as well would advance it twice in one frame.
  EXPECT_FLOAT_EQ(ui.command_window.window.Openness(), 0) << "an active window animates in its own step";
  EXPECT_FLOAT_EQ(ui.preview.window.Openness(), 1);
  ui.log.ShowPhase(1, 0, 1);
  ui.Animate(UiInputState{}, 0.2f);
  EXPECT_FLOAT_EQ(ui.log.banner_time, 0.8f);

  TacticsTerrainInfo plain;
  plain.name = "平地";
  ui.terrain_panel.Show(plain);
  // Opens the panel fully, so it takes part in the drawing below.
  ui.terrain_panel.window.Animate(1);
  ui.Draw(&dc, true);
  EXPECT_TRUE(ui.terrain_panel.lifted);
  std::vector<std::int32_t> layers;
  for (const Draw& d : dc.draws) {
    // Notes a layer only when it differs from the one before, so the list keeps the drawing order
    // with runs folded together. The pair 25, 26 coming four times fits the four touch buttons.
    if (layers.empty() || layers.back() != d.layer) layers.push_back(d.layer);
  }
  EXPECT_EQ(layers, (std::vector<std::int32_t>{13, 14, 15, 16, 23, 24, 25, 26, 25, 26, 25, 26, 25, 26}));
  const auto button = std::find_if(dc.draws.begin(), dc.draws.end(), [](const Draw& d) { return d.layer == 25; });
  // Stops the test if nothing was drawn on layer 25, because the lines below read through the
  // iterator.
  ASSERT_NE(button, dc.draws.end());
  // 1016 is the left edge of decide's box, so that button is drawn first.
  EXPECT_FLOAT_EQ(button->x, 1016);
  EXPECT_EQ(button->colour, 0xBF382820u);
}

}  // namespace
}  // namespace torvex::tac
