// The tactics battle screen's board overlay, texts, command window, preview
// panel, unit and terrain panels and battle log, on a recording draw context
// at 1280 x 720 and text size 24.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rpg_screen_test_dc.h"
#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/genres/tactics/tactics_battle_log.h"
#include "runtime/genres/tactics/tactics_overlay.h"
#include "runtime/genres/tactics/tactics_panels.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {
namespace {

using rpg::testing_screen::Keys;
using rpg::testing_screen::Press;
using rpg::testing_screen::ScreenRecordingDc;
using Draw = ScreenRecordingDc::Draw;

/// A game that gives some UI terms.
class TermModel final : public IRpgUiModel {
 public:
  // The transparent comparator lets Term search with a string_view, without building a std::string
  // for each lookup.
  std::map<std::string, std::string, std::less<>> terms;
  // An unknown key gives an empty string, which TacticsUiText takes as no term and so goes on to
  // its built-in texts.
  std::string Term(std::string_view key) override {
    const auto it = terms.find(key);
    return it == terms.end() ? std::string() : it->second;
  }
};

// Keeps the filled rectangles in the order they were drawn, so an index into the result also tests
// what is painted over what.
std::vector<Draw> Fills(const ScreenRecordingDc& dc) {
  std::vector<Draw> out;
  std::copy_if(dc.draws.begin(), dc.draws.end(), std::back_inserter(out), [](const Draw& d) { return d.kind == 'f'; });
  return out;
}

// Cell (column, row) starts at 100 + column x cell, 50 + row x cell. With 32-pixel cells the
// centre of cell (0, 0) is at 116, 66, the base of the path figures below.
TacticsBoardGeometry Board(float cell, std::int32_t columns, std::int32_t rows) {
  TacticsBoardGeometry g;
  g.origin_x = 100;
  g.origin_y = 50;
  g.cell_width = g.cell_height = cell;
  g.columns = columns;
  g.rows = rows;
  g.layer = 4;
  return g;
}

// Cell indices run row by row. With 5 columns, 0 is (0, 0), 1 is (1, 0), 7 is (2, 1) and 12 is (2,
// 2), so only the steps 0 to 1 and 7 to 12 join cells that share an edge.
TEST(TacticsOverlay, PathSegmentsAndEndMark) {
  ScreenRecordingDc dc;
  TacticsBoardOverlay overlay;
  const TacticsBoardGeometry g = Board(32, 5, 5);
  overlay.path_cells = {7};
  EXPECT_EQ(overlay.Draw(&dc, g, 0), 0) << "one cell: not even the end mark";

  // Right, then a diagonal step, then down: two segments and the end mark.
  overlay.path_cells = {0, 1, 7, 12};
  // The recording context keeps adding to its list, so it is emptied before every draw whose
  // entries are then read by index.
  dc.draws.clear();
  EXPECT_EQ(overlay.Draw(&dc, g, 0), 3);
  const std::vector<Draw> f = Fills(dc);
  ASSERT_EQ(f.size(), 3u);
  const float a = 6;  // floor(32 * 0.2)
  // A segment runs from centre to centre and sticks out by half its thickness at both ends: it
  // starts at 113 and is 32 + 6 = 38 long. Segments that meet at a corner therefore overlap and
  // leave no notch.
  EXPECT_FLOAT_EQ(f[0].x, 116 - a / 2);
  EXPECT_FLOAT_EQ(f[0].width, 32 + a);
  EXPECT_FLOAT_EQ(f[0].height, a);
  EXPECT_FLOAT_EQ(f[1].x, 2 * 32 + 116 - a / 2) << "the diagonal 1 -> 7 is skipped";
  EXPECT_FLOAT_EQ(f[1].height, 32 + a);
  // The end mark is a square of 2.5 x 6 = 15 pixels centred on the last path cell, whose centre is
  // at 180, 130; half the side, 7.5, is 1.25 x 6.
  EXPECT_FLOAT_EQ(f[2].width, 2.5f * a);
  EXPECT_FLOAT_EQ(f[2].x, 2 * 32 + 116 - 1.25f * a);
  EXPECT_FLOAT_EQ(f[2].y, 2 * 32 + 66 - 1.25f * a);
  EXPECT_EQ(f[2].colour, 0xE0FFFFFFu);
  EXPECT_EQ(f[2].layer, 4);
}

// Covers which cells are drawn, in what order and colour, and how an image changes that.
TEST(TacticsOverlay, CellsColoursAndSkips) {
  ScreenRecordingDc dc;
  TacticsBoardOverlay overlay;
  TacticsBoardGeometry g = Board(32, 4, 3);
  // A 4 x 3 board has the indices 0 to 11. Of these four only 5, the cell (1, 1), is inside; 12 is
  // the first index past the end.
  overlay.move_cells = {-1, 5, 12, 40};
  overlay.mark_cells = {0};
  EXPECT_EQ(overlay.Draw(&dc, g, 0), 2) << "indices below 0 and beyond the board are skipped";
  const std::vector<Draw> f = Fills(dc);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].colour, 0x70808080u) << "marks first, never pulsing";
  // A coloured cell is inset by one pixel on each side, so 32 becomes 30 and neighbouring cells
  // stay apart.
  EXPECT_FLOAT_EQ(f[0].x, 101);
  EXPECT_FLOAT_EQ(f[0].width, 30);
  // Pulse 0.85 at t = 0: alpha 0x80 * 0.85 = 108.8 -> 109.
  EXPECT_EQ(f[1].colour, 0x6DFF8040u);
  EXPECT_FLOAT_EQ(f[1].x, 100 + 32 + 1);
  EXPECT_FLOAT_EQ(f[1].y, 50 + 32 + 1);

  // Cells wholly off the context are skipped; an image replaces the colour.
  g.origin_x = -64;
  dc.images["ui:tac_move"] = 9;
  // The overlay has already drawn once without this image, so the flag is cleared to make the next
  // Draw look the image names up again.
  overlay.images_resolved = false;
  overlay.mark_cells.clear();
  overlay.move_cells = {0, 1, 2};
  dc.draws.clear();
  // With the origin at -64, cell 0 covers -64 to -32 and cell 1 covers -32 to 0. Cell 1 only
  // touches the left edge and counts as off the context, which leaves cell 2 at 0 to 32.
  EXPECT_EQ(overlay.Draw(&dc, g, 0), 1);
  ASSERT_EQ(dc.draws.size(), 1u);
  EXPECT_EQ(dc.draws[0].kind, 'i');
  // The image starts at the cell's own corner, without the one-pixel inset of a coloured cell.
  EXPECT_FLOAT_EQ(dc.draws[0].x, 0);
  // White at full alpha: the image is not dimmed by the pulse, which at t = 0 would have lowered a
  // coloured cell to 0.85.
  EXPECT_EQ(dc.draws[0].colour, 0xFFFFFFFFu);

  // The grid: lines 0..columns and 0..rows.
  overlay.Clear();
  overlay.show_grid = true;
  dc.draws.clear();
  // A board needs one more line than it has cells each way: 5 upright lines for 4 columns and 4
  // level ones for 3 rows.
  EXPECT_EQ(overlay.Draw(&dc, Board(32, 4, 3), 0), 5 + 4);
  EXPECT_EQ(dc.draws[0].colour, 0x40000000u);
  // The line begins half a pixel before the board's edge at 100 and runs down all 3 rows, 3 x 32 =
  // 96.
  EXPECT_FLOAT_EQ(dc.draws[0].x, 99.5f);
  EXPECT_FLOAT_EQ(dc.draws[0].height, 96);
}

// Without an image the cursor is a frame of four bars, two level ones first and then two upright
// ones; with an image it is a single draw.
TEST(TacticsOverlay, CursorBarsOrImage) {
  struct Case {
    float cell;
    float bar;
  };
  // The bar thickness follows the cell size in whole pixels, close to a tenth of the cell.
  for (const Case c : {Case{32, 3}, Case{16, 2}, Case{64, 6}}) {
    ScreenRecordingDc dc;
    TacticsBoardOverlay overlay;
    overlay.cursor_visible = true;
    overlay.cursor_x = 1;
    overlay.cursor_y = 0;
    EXPECT_EQ(overlay.Draw(&dc, Board(c.cell, 3, 3), 0), 4);
    const std::vector<Draw> f = Fills(dc);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_FLOAT_EQ(f[0].height, c.bar) << c.cell;
    EXPECT_FLOAT_EQ(f[2].width, c.bar) << c.cell;
    // The upright bars fit between the level ones, 32 - 2 x 3 = 26 at the first size. The corners
    // are thus painted once, which matters when the blink makes the bars translucent.
    EXPECT_FLOAT_EQ(f[2].height, c.cell - 2 * c.bar);
    EXPECT_EQ(f[0].layer, 5) << "one layer above the board's";
    EXPECT_EQ(f[0].colour, 0xFF40E0FFu) << "blink 1 at t = 0";
  }
  ScreenRecordingDc dc;
  dc.images["ui:tac_cursor"] = 3;
  TacticsBoardOverlay overlay;
  overlay.cursor_visible = true;
  overlay.cursor_x = 5;
  // The board has the columns 0 to 2, so column 5 draws nothing even though the cursor is visible
  // and has an image.
  EXPECT_EQ(overlay.Draw(&dc, Board(32, 3, 3), 0.4f), 0) << "a cursor off the board is not drawn";
  overlay.cursor_x = 2;
  EXPECT_EQ(overlay.Draw(&dc, Board(32, 3, 3), 0.4f), 1);
  EXPECT_EQ(dc.draws.back().kind, 'i');
  // The image cursor blinks through its alpha: 255 x 0.65 = 165.75, rounded to 166.
  EXPECT_EQ(dc.draws.back().colour >> 24, 166u) << "blink at its dip: 0.65";
}

TEST(TacticsOverlay, CellAtPoint) {
  const TacticsBoardGeometry g = Board(32, 4, 3);
  // Both start at 7 so that the -1 read after a miss must have been written by CellAt.
  std::int32_t c = 7, r = 7;
  EXPECT_FALSE(g.CellAt(99.9f, 50, &c, &r));
  EXPECT_EQ(c, -1);
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(g.CellAt(100, 50, &c, &r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
  // The point is 227.9, 115, a tenth of a pixel inside the right edge of the last column and one
  // pixel into the last row.
  EXPECT_TRUE(g.CellAt(100 + 3 * 32 + 31.9f, 50 + 2 * 32 + 1, &c, &r));
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 2);
  // The right edge, 100 + 4 x 32 = 228, already belongs to the outside: a cell owns its left and
  // top edges but not its right and bottom ones.
  EXPECT_FALSE(g.CellAt(100 + 4 * 32, 50, &c, &r));
  // A geometry that was never given a board holds no point, not even its own origin.
  EXPECT_FALSE(TacticsBoardGeometry{}.CellAt(0, 0, &c, &r));
}

TEST(TacticsTexts, LookupOrder) {
  TermModel model;
  // One term repeats its key, one replaces a tactics text and one replaces an RPG text, to try
  // each stage of the lookup.
  model.terms = {{"tac_cmd_wait", "tac_cmd_wait"}, {"tac_cmd_attack", "Strike"}, {"hp", "Life"}};
  struct Case {
    const char* key;
    IRpgUiModel* model;
    const char* text;
  };
  // The model's term comes first, unless it is empty or equal to the key. Then come the tactics
  // texts, then the RPG defaults, and a key nobody knows is returned as it stands, as with
  // tac_menu_diary.
  const Case cases[] = {
      {"tac_cmd_wait", &model, "待機"},  // a term equal to its key is none
      {"tac_cmd_attack", &model, "Strike"},
      {"tac_cmd_attack", nullptr, "攻撃"},
      {"hp", nullptr, "HP"},  // the RPG default
      {"hp", &model, "Life"},
      {"lv", nullptr, "Lv"},
      {"tac_menu_diary", &model, "tac_menu_diary"},
      {"tac_pick_not_here", nullptr, "ここでは使えない"},
      {"tac_cmd_", nullptr, "tac_cmd_"},
  };
  for (const Case& c : cases) EXPECT_EQ(TacticsUiText(c.key, c.model), c.text) << c.key;
  // Numbers outside the known range still give a usable key: an unknown side reads as the
  // player's, and an unknown command gives the bare prefix, which the lookup above returns
  // unchanged.
  EXPECT_EQ(TacticsSideKey(7), "tac_side_player");
  EXPECT_EQ(TacticsCommandKey(5), "tac_cmd_");
}

// The flags stand for attack, skill, item and talk in that order. Waiting depends on no flag and
// comes last, so the list is not empty even with every flag false.
TEST(TacticsTexts, CommandsInFixedOrder) {
  EXPECT_EQ(BuildTacticsCommands(false, false, false, false), std::vector<std::int32_t>{kTacCommandWait});
  EXPECT_EQ(BuildTacticsCommands(true, true, true, true),
            (std::vector<std::int32_t>{kTacCommandAttack, kTacCommandSkill, kTacCommandItem, kTacCommandTalk,
                                       kTacCommandWait}));
  EXPECT_EQ(BuildTacticsCommands(false, true, false, true),
            (std::vector<std::int32_t>{kTacCommandSkill, kTacCommandTalk, kTacCommandWait}));
}

// Uses the full list of five commands, so the height shows the row size as well as the padding.
TEST(TacticsCommandWindow, LayoutAndLabels) {
  ScreenRecordingDc dc;
  TacticsCommandWindow w;
  w.Open(BuildTacticsCommands(true, true, true, true));
  w.Layout(&dc);
  // The window keeps a margin of 16 on the right: 1280 - 16 - 176 = 1088. Its top is at 0.28 x 720
  // = 201.6, and its height is 5 rows of 36 plus 32 of padding.
  EXPECT_FLOAT_EQ(w.window.width, 176);
  EXPECT_FLOAT_EQ(w.window.x, 1088);
  EXPECT_FLOAT_EQ(w.window.y, 201.6f);
  EXPECT_FLOAT_EQ(w.window.height, 212);
  std::vector<std::string> labels;
  // Label and key are joined so that one comparison checks the shown text, the key and the order
  // together.
  for (const UiMenuItem& item : w.list.Items()) labels.push_back(item.label + "/" + item.key);
  EXPECT_EQ(labels, (std::vector<std::string>{"攻撃/attack", "技/skill", "道具/item", "話す/talk", "待機/wait"}));
  dc.height = 100;  // 2s + 24 wins over 0.28 H
  // At this height 0.28 x 100 is only 28, so the lower limit 2 x 24 + 24 = 72 applies.
  w.Layout(&dc);
  EXPECT_FLOAT_EQ(w.window.y, 72);
}

// The list holds attack and wait, so one step down reaches wait.
TEST(TacticsCommandWindow, DecideAndCancel) {
  ScreenRecordingDc dc;
  TacticsCommandWindow w;
  std::int32_t command = -1;
  // Starts as true to show that Update writes false on a frame without a cancel, instead of
  // leaving the old value.
  bool cancelled = true;
  w.Open(BuildTacticsCommands(true, false, false, false));
  EXPECT_FALSE(w.Update(Keys(kUiNavConfirm), 0.05f, &dc, &command, &cancelled)) << "still opening";
  EXPECT_FALSE(cancelled);
  // After 0.15 seconds in total the window takes input. The early confirm was dropped, not kept
  // for later, or a command would have been reported here.
  EXPECT_FALSE(w.Update(Keys(kUiNavDown), 0.1f, &dc, &command, &cancelled));
  EXPECT_EQ(w.cursor, 1);
  EXPECT_TRUE(w.Update(Keys(kUiNavConfirm), 0.0f, &dc, &command, &cancelled));
  EXPECT_EQ(command, kTacCommandWait);
  EXPECT_FALSE(w.active);
  EXPECT_FALSE(w.Update(Keys(kUiNavConfirm), 0.0f, &dc, &command, &cancelled)) << "inactive";

  // A corner-button touch cancels though the list cursor stands on a command.
  w.Open(BuildTacticsCommands(true, false, false, false));
  // Reopening starts the opening time again, so it has to pass before the touch can count.
  w.Update(Keys(0), 0.2f, &dc, &command, &cancelled);
  UiInputState touch = Press(1200, 680);
  touch.touch = 1;
  // Reset so that the check below proves a cancel leaves the command unwritten.
  command = -1;
  EXPECT_TRUE(w.Update(touch, 0.0f, &dc, &command, &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(command, -1);
  EXPECT_EQ(dc.LastSound(), "cancel");
}

// A possible attack without a kill or a counter; the tests switch those on where they need them.
TacticsAttackPreview Attack(double hit, std::int32_t damage, double crit) {
  TacticsAttackPreview p;
  p.valid = true;
  p.hit = hit;
  p.damage = damage;
  p.crit = crit;
  return p;
}

using Rows = std::vector<TacticsPreviewRow>;

// A row is a label, the actor's text and the target's text. The numbers given to Show are the
// actor's HP and maximum, then the target's.
TEST(TacticsPreviewPanel, AttackRows) {
  TacticsPreviewPanel panel;
  // A preview that is not valid leaves both HP values as they are, drops the power and critical
  // rows and shows dashes for the hit chance.
  panel.Show("Ann", "Orc", TacticsAttackPreview{}, 30, 30, 25, 40);
  EXPECT_EQ(panel.rows, (Rows{{"", "Ann", "Orc"}, {"HP", "30 → 30", "25 → 25"}, {"命中", "-", "-"}}))
      << "an impossible attack";
  EXPECT_TRUE(panel.shown);
  EXPECT_TRUE(panel.window.IsOpen());

  TacticsAttackPreview kill = Attack(0.8, 12, 0.05);
  kill.kill = true;
  // 10 HP less 12 damage is shown as 0, not -2. The kill row marks the target's column only, and
  // without a counter that column has dashes.
  panel.Show("Ann", "Orc", kill, 30, 30, 10, 10);
  EXPECT_EQ(panel.rows, (Rows{{"", "Ann", "Orc"},
                              {"HP", "30 → 30", "10 → 0"},
                              {"威力", "12", "-"},
                              {"命中", "80%", "-"},
                              {"会心", "5%", "-"},
                              {"", "", "撃破"}}));

  TacticsAttackPreview counter = Attack(0.5, 3, 0);
  counter.counter = true;
  counter.counter_hit = 0.955;
  counter.counter_damage = 9;
  // The target's HP of -1 means there is no figure to show. The HP row needs both sides, so it
  // goes even though the actor's 7 is known.
  panel.Show("Ann", "Orc", counter, 7, 30, -1, 10);
  panel.SetAreaCount(3);
  EXPECT_EQ(
      panel.rows,
      (Rows{{"", "Ann", "Orc"}, {"威力", "3", "9"}, {"命中", "50%", "96%"}, {"会心", "0%", "-"}, {"範囲", "", "3 体"}}))
      << "HP below 0 drops the HP row only";
  panel.Show("Ann", "Orc", counter, 7, 30, 10, 10);
  // Each side loses what the other deals: the actor falls from 7 by 9 and stops at 0, the target
  // from 10 by 3 to 7.
  EXPECT_EQ(panel.rows[1], (TacticsPreviewRow{"HP", "7 → 0", "10 → 7"}));
  panel.SetAreaCount(1);
  // The five rows are names, HP, power, hit and critical. The area row set before the last Show is
  // gone too.
  EXPECT_EQ(panel.rows.size(), 5u) << "an area of one unit has no row";
}

// Rounds to the nearest whole percent, so 95.4 gives 95 and 95.5 gives 96, after limiting the
// share to 0 to 1.
TEST(TacticsPreviewPanel, Percentages) {
  const std::pair<double, const char*> cases[] = {{0.954, "95%"}, {0.955, "96%"}, {1.3, "100%"},
                                                  {-0.2, "0%"},   {0.0, "0%"},    {0.5, "50%"}};
  for (const auto& [share, text] : cases) EXPECT_EQ(TacticsPercentText(share), text) << share;
}

TEST(TacticsPreviewPanel, HealRows) {
  TacticsPreviewPanel panel;
  // A heal starts from Show with an empty attack preview; SetHeal then replaces the attack rows.
  panel.Show("Ann", "Bo", TacticsAttackPreview{}, 20, 20, 95, 100);
  panel.SetFriendlyTarget(true);
  panel.SetHeal(30, false);
  // 95 + 30 is capped at the maximum of 100 in the HP row, while the heal row still gives the full
  // amount.
  EXPECT_EQ(panel.rows, (Rows{{"", "Ann", "Bo"}, {"HP", "20 → 20", "95 → 100"}, {"回復", "-", "+30"}}));
  panel.Show("Bo", "Bo", TacticsAttackPreview{}, 95, 0, 95, 0);
  // The flag says that the user heals itself, so the actor's column must rise along with the
  // target's.
  panel.SetHeal(30, true);
  EXPECT_EQ(panel.rows[1], (TacticsPreviewRow{"HP", "95 → 125", "95 → 125"})) << "no maximum: no cap";
  panel.SetHeal(-4, true);
  // A negative amount counts as 0 and never shows as damage.
  EXPECT_EQ(panel.rows[2].right, "+0");
  EXPECT_FALSE(panel.friendly_target) << "Show starts every aim afresh";
}

TEST(TacticsPreviewPanel, DrawsCentredTable) {
  ScreenRecordingDc dc;
  UiTextCache cache;
  TacticsPreviewPanel panel;
  panel.Show("Ann", "Orc", TacticsAttackPreview{}, 30, 30, 25, 40);
  // The window is open but has not been animated yet, so it has no visible size.
  panel.Draw(&dc, &cache, 24, 15);
  EXPECT_TRUE(dc.draws.empty()) << "closed window: nothing";
  panel.window.Animate(1);
  panel.Draw(&dc, &cache, 24, 15);
  // Centred: (1280 - 464) / 2 = 408. The three rows of 36 and the padding of 32 make 140.
  EXPECT_FLOAT_EQ(panel.window.x, 408);
  EXPECT_FLOAT_EQ(panel.window.y, 16);
  EXPECT_FLOAT_EQ(panel.window.width, 464);
  EXPECT_FLOAT_EQ(panel.window.height, 3 * 36 + 32);
  // The text is 1.3 x 24 = 31.2 high and is centred in its 36-pixel row, below 16 pixels of
  // padding.
  const float name_y = 16 + 16 + (36 - 31.2f) / 2;
  // The two value columns are centred at 0.48 and 0.8 of the width; 15 is half the width of a
  // three-letter name here.
  EXPECT_TRUE(dc.DrewTextAt(3, 408 + 0.48f * 464 - 15, name_y));
  EXPECT_TRUE(dc.DrewTextAt(3, 408 + 0.8f * 464 - 15, name_y));
  // Finds a text by its exact position. The 0 for no match equals neither expected colour, so a
  // misplaced name fails as well.
  const auto colour_at = [&](float x) {
    for (const Draw& d : dc.draws) {
      if (d.kind == 'r' && d.x == x && d.y == name_y) return d.colour;
    }
    return 0u;
  };
  EXPECT_EQ(colour_at(408 + 0.8f * 464 - 15), 0xFFA0A0FFu) << "an enemy target";
  EXPECT_EQ(colour_at(408 + 0.48f * 464 - 15), 0xFFFFC8A0u);
}

TEST(TacticsTerrainPanel, LinesAndLift) {
  struct Case {
    TacticsTerrainInfo info;
    std::vector<std::string> lines;
  };
  // The values are name, defence, evasion, cost and healing. A cost of 0 means the cell cannot be
  // entered and a cost below 0 leaves the cost line out; the healing line appears only when it is
  // not 0.
  const Case cases[] = {
      {{"草原", 0, 10, 2, 0}, {"草原", "守り +0  避け +10%", "費用 2"}},
      {{"壁", 3, -5, 0, 0}, {"壁", "守り +3  避け -5%", "通れない"}},
      {{"沼", 0, 0, -1, -5}, {"沼", "守り +0  避け +0%", "回復 -5%"}},
  };
  for (const Case& c : cases) {
    TacticsTerrainPanel panel;
    panel.Show(c.info);
    EXPECT_EQ(panel.Lines(), c.lines) << c.info.name;
  }
  ScreenRecordingDc dc;
  UiTextCache cache;
  TacticsTerrainPanel panel;
  panel.Show(cases[0].info);
  panel.window.Animate(1);
  panel.Draw(&dc, &cache, 24, 13);
  // The panel sits in the bottom right corner with a margin of 16, and its three lines give the
  // height 3 x 36 + 32 = 140.
  EXPECT_FLOAT_EQ(panel.window.x, 1280 - 16 - 248);
  EXPECT_FLOAT_EQ(panel.window.y, 720 - 16 - 140);
  // Lifting moves the panel up by 56 pixels and leaves its size and column alone.
  panel.lifted = true;
  panel.Draw(&dc, &cache, 24, 13);
  EXPECT_FLOAT_EQ(panel.window.y, 720 - 16 - 140 - 56);
  panel.Hide();
  EXPECT_FALSE(panel.shown);
}

TEST(TacticsUnitPanel, LinesGreyAndGauge) {
  TacticsUnitInfo unit;
  unit.name = "Ann";
  unit.class_name = "剣士";
  unit.side = 2;
  unit.level = 3;
  unit.hp = 0;
  unit.hp_max = 30;
  unit.move = 5;
  unit.done = true;
  TacticsUnitPanel panel;
  panel.Show(unit);
  // Side 2 is shown as an ally, and a unit that has acted gets a note after its move.
  EXPECT_EQ(panel.Lines(), (std::vector<std::string>{"Ann  剣士", "Lv 3  友軍", "HP 0/30", "移動 5  行動済み"}))
      << "no MP line without MP";

  ScreenRecordingDc dc;
  UiTextCache cache;
  panel.window.Animate(1);
  panel.Draw(&dc, &cache, 24, 13);
  EXPECT_FLOAT_EQ(panel.window.height, 4 * 36 + 32);
  EXPECT_FLOAT_EQ(panel.window.y, 720 - 16 - 176);
  std::vector<std::uint32_t> text_colours;
  std::int32_t gauge_fills = 0;
  // The panel is drawn from layer 13, so the side stripe and the gauge's ground are on 14 and the
  // gauge's fill is on 15.
  for (const Draw& d : dc.draws) {
    if (d.kind == 'r') text_colours.push_back(d.colour);
    if (d.kind == 'f' && d.layer == 14 && d.colour == 0xD9181010u) ++gauge_fills;
    if (d.kind == 'f' && d.layer == 15) {
      ADD_FAILURE() << "no fill at HP 0";
    }
    if (d.kind == 'f' && d.layer == 14 && d.width == 4) {
      EXPECT_EQ(d.colour, 0xFF60C048u) << "ally stripe";
    }
  }
  // The name keeps its own colour; the three lines below are greyed because the unit has acted.
  EXPECT_EQ(text_colours, (std::vector<std::uint32_t>{0xFFFFD080u, 0x80B0B0B0u, 0x80B0B0B0u, 0x80B0B0B0u}));
  EXPECT_EQ(gauge_fills, 1);

  // Now a unit with more HP than its maximum, with MP and with status effects, to bring in every
  // optional line.
  unit.hp = 45;
  unit.mp = 2;
  unit.mp_max = 9;
  unit.done = false;
  unit.states = {"毒", "眠り"};
  panel.Show(unit);
  // Name, level, HP, MP, move and effects, in that order; the effects share one line, split by
  // spaces.
  EXPECT_EQ(panel.Lines().size(), 6u);
  EXPECT_EQ(panel.Lines()[3], "MP 2/9");
  EXPECT_EQ(panel.Lines()[5], "毒 眠り");
  dc.draws.clear();
  panel.Draw(&dc, &cache, 24, 13);
  const auto fill = std::find_if(dc.draws.begin(), dc.draws.end(), [](const Draw& d) { return d.layer == 15; });
  ASSERT_NE(fill, dc.draws.end());
  // The gauge is 5 x 24 = 120 wide and its fill 118. Without a limit, 45 of 30 HP would make it
  // 177.
  EXPECT_FLOAT_EQ(fill->width, 5 * 24 - 2) << "HP above the maximum fills the whole gauge";
}

// The strings are taken by value and moved on, so the tests can pass literals without a second
// copy.
TacticsCombatEvent Event(std::int32_t kind, std::string actor, std::string target, std::int32_t value,
                         std::string text) {
  return TacticsCombatEvent{kind, std::move(actor), std::move(target), value, std::move(text)};
}

TEST(TacticsBattleLog, LineTexts) {
  TacticsBattleLog log;
  struct Case {
    TacticsCombatEvent event;
    const char* line;
  };
  // An attack text that is empty or "attack" is the plain attack, and any other is named as a
  // skill. A state event with value 0 is a cure, and any other value, -1 included, means the state
  // was gained. An unknown kind gives no text.
  const Case raw[] = {
      {Event(kTacEventAttack, "ann", "orc", 0, "attack"), "ann の攻撃！"},
      {Event(kTacEventAttack, "ann", "orc", 0, ""), "ann の攻撃！"},
      {Event(kTacEventAttack, "ann", "orc", 0, "fire"), "ann の fire！"},
      {Event(kTacEventDamage, "ann", "orc", 12, ""), "orc に 12 のダメージ！"},
      {Event(kTacEventState, "ann", "orc", 3, "poison"), "orc は poison に なった"},
      {Event(kTacEventState, "ann", "orc", -1, "poison"), "orc は poison に なった"},
      {Event(kTacEventState, "ann", "orc", 0, "poison"), "orc の poison が 治った"},
      {Event(kTacEventMessage, "", "", 0, "hello"), "hello"},
      {Event(99, "ann", "orc", 0, ""), ""},
  };
  for (const Case& c : raw) EXPECT_EQ(log.LineText(c.event), c.line) << c.line;
  // Without a mapper the ids above are shown as they are; with one, the actor's id and the skill's
  // id both go through it.
  log.name_mapper = [](const std::string& id) -> std::string {
    if (id == "ann") return "アン";
    if (id == "fire") return "炎";
    return "";
  };
  EXPECT_EQ(log.LineText(Event(kTacEventAttack, "ann", "orc", 0, "fire")), "アン の 炎！");
  // For a level gained, the value is the new level.
  EXPECT_EQ(log.LineText(Event(kTacEventLevelUp, "ann", "", 4, "")), "アン は レベル 4 に 上がった！");
}

TEST(TacticsBattleLog, LineDurationsBySpeed) {
  struct Case {
    std::int32_t speed;
    std::int32_t kind;
    float seconds;
  };
  // At one speed a critical line lasts 0.6 and a message 1.5 times as long as a damage line: 0.54
  // and 1.35 against 0.9. A speed of 9 is limited to the fastest setting and gives 0.3, as 2 does.
  const Case cases[] = {{0, kTacEventDamage, 0.9f}, {0, kTacEventCritical, 0.54f}, {0, kTacEventMessage, 1.35f},
                        {2, kTacEventDamage, 0.3f}, {1, kTacEventCounter, 0.33f},  {9, kTacEventDamage, 0.3f}};
  for (const Case& c : cases) {
    TacticsBattleLog log;
    log.speed = c.speed;
    log.AddEvents({Event(c.kind, "a", "b", 1, "m")});
    // An update of no length brings up the first line without using any of its time.
    log.Update(Keys(0), 0);
    ASSERT_TRUE(log.line_showing);
    EXPECT_FLOAT_EQ(log.line_time, c.seconds) << c.speed << " " << c.kind;
    // The two updates stop 0.01 seconds before the end and then pass it, so the line must last its
    // full time and no longer.
    log.Update(Keys(0), c.seconds - 0.01f);
    EXPECT_TRUE(log.line_showing);
    log.Update(Keys(0), 0.02f);
    EXPECT_FALSE(log.line_showing);
    EXPECT_TRUE(log.IsIdle());
    EXPECT_FALSE(log.window.IsOpen());
  }
}

// The band and the lines share one clock: pending lines wait until the band has run out.
TEST(TacticsBattleLog, SkipsBandsAndLines) {
  TacticsBattleLog log;
  log.ShowPhase(3, 1, 1);
  EXPECT_EQ(log.banner_text, "第 3 ターン  敵の手番");
  EXPECT_FALSE(log.IsIdle()) << "a band runs with nothing pending";
  log.AddEvents({Event(kTacEventAttack, "a", "b", 0, ""), Event(kTacEventMiss, "a", "b", 0, "")});
  log.Update(Keys(0), 0.1f);
  EXPECT_FALSE(log.line_showing) << "the band holds the lines back";
  // A confirm does not remove the band at once. It cuts the time left to 0.15 seconds, and this
  // frame's 0.016 is then taken off.
  log.Update(Keys(kUiNavConfirm), 0.016f);
  EXPECT_FLOAT_EQ(log.banner_time, 0.15f - 0.016f);
  log.Update(Keys(0), 0.2f);
  EXPECT_FLOAT_EQ(log.banner_time, 0);
  // The band ended in the update before; the first line comes up in the next one.
  log.Update(Keys(0), 0.0f);
  EXPECT_EQ(log.line_text, "a の攻撃！");
  // A tap ends the line and the next shows in the same frame.
  log.Update(Press(5, 5), 0.0f);
  EXPECT_EQ(log.line_text, "b は かわした！");
  EXPECT_EQ(log.shown_count, 2);
  log.AddEvents({Event(kTacEventDown, "", "b", 0, "")});
  // Flush ends whatever is showing and moves the pending events to the history, where they still
  // count as shown.
  log.Flush();
  EXPECT_TRUE(log.IsIdle());
  EXPECT_EQ(log.shown_count, 3);
  EXPECT_EQ(log.history.size(), 3u);
  EXPECT_TRUE(log.line_text.empty());
  // The history keeps the newest events only, however long the session.
  std::vector<TacticsCombatEvent> many;
  for (int i = 0; i < 1100; ++i) many.push_back(Event(kTacEventDamage, "a", "b", i, ""));
  log.AddEvents(many);
  log.Flush();
  EXPECT_EQ(log.shown_count, 1103);
  ASSERT_EQ(log.history.size(), TacticsBattleLog::kMaxHistory);
  // Only the last 1024 of these 1100 events remain, so the oldest kept value is 76, and the three
  // events from before are gone too.
  EXPECT_EQ(log.history.entries.front().value, 1100 - 1024);
  EXPECT_EQ(log.history.entries.back().value, 1099);

  // An empty text falls back to the built-in word for the result; a given text replaces it.
  log.ShowResult(false, "", 0);
  EXPECT_EQ(log.banner_text, "敗北");
  EXPECT_FLOAT_EQ(log.banner_duration, 2);
  log.ShowResult(true, "完勝", 3);
  EXPECT_EQ(log.banner_text, "完勝");
  EXPECT_EQ(log.banner_kind, kTacBannerWin);
}

TEST(TacticsBattleLog, BandAndWindowLayout) {
  ScreenRecordingDc dc;
  UiTextCache cache;
  TacticsBattleLog log;
  log.ShowPhase(1, 0, 1);
  log.Update(Keys(0), 0.05f);  // a third of the fade-in
  log.Draw(&dc, &cache, 24, 23);
  const std::vector<Draw> f = Fills(dc);
  ASSERT_EQ(f.size(), 1u);
  // The band covers the height from 0.36 to 0.48 of the screen: 0.36 x 720 = 259.2 and 0.12 x 720
  // = 86.4.
  EXPECT_FLOAT_EQ(f[0].y, 259.2f);
  EXPECT_FLOAT_EQ(f[0].height, 86.4f);
  EXPECT_FLOAT_EQ(f[0].width, 1280);
  // 0x203080 at alpha 0.7 (179), a third of it: 59.7 -> 60.
  EXPECT_EQ(f[0].colour, 0x3C803020u);
  ASSERT_EQ(dc.draws.size(), 2u);
  // The text fades in together with the band, 255 / 3 = 85 = 0x55, and lies one layer above it.
  EXPECT_EQ(dc.draws[1].colour, 0x55FFFFFFu);
  EXPECT_EQ(dc.draws[1].layer, 24);

  // Ends the band so that the next event's line can come up.
  log.Flush();
  log.AddEvents({Event(kTacEventMessage, "", "", 0, "hello")});
  log.Update(Keys(0), 0);
  // Long enough for the window to open fully, while the message is still on show.
  log.Update(Keys(0), 0.5f);
  dc.draws.clear();
  log.Draw(&dc, &cache, 24, 23);
  // The window is 0.6 of the width, centred, at a tenth of the height; one row gives 36 + 32 = 68.
  EXPECT_FLOAT_EQ(log.window.x, 256);
  EXPECT_FLOAT_EQ(log.window.y, 72);
  EXPECT_FLOAT_EQ(log.window.width, 768);
  EXPECT_FLOAT_EQ(log.window.height, 68);
  // Five letters are 50 wide here, so a centred text starts 25 left of the middle at 640.
  EXPECT_TRUE(dc.DrewTextAt(5, 640 - 25, 72 + 16 + (1.5f * 24 - 1.3f * 24) / 2));
}

}  // namespace
}  // namespace torvex::tac
