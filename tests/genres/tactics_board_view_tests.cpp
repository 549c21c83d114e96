// The tactics board's camera (centring, following, clamping, snapping), the
// host's button bits with direction repeat at 60 and 144 frames a second
// and its pointer state, the units drawn into a recording sprite batch
// with their images per facing resolved once per change, and the screen's
// frame recorded into the host's draw context.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_board_camera.h"
#include "runtime/genres/tactics/tactics_screen_drawing.h"
#include "runtime/genres/tactics/tactics_ui.h"
#include "runtime/genres/tactics/tactics_board_drawing.h"
#include "tests/game2d/draw_services_fake.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::tac {
namespace {

// The map is 160 x 80 pixels and the view 320 x 240, so neither axis has room to scroll and the
// camera rests on the map's middle, 80,40. The cell -3,40 lies off the board and must not pull it
// away either.
TEST(TacticsBoardCamera, SmallMapStaysCentredWhateverTheCursor) {
  TacticsBoardCamera camera;
  camera.view_width = 320;
  camera.view_height = 240;
  camera.SetMap(10, 5, 16, 16);  // 160 x 80 map pixels
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {9, 4}, {5, 2}, {-3, 40}}) {
    camera.FollowCell(x, y, 3);
    camera.Frame(1, 1.0f, 0, 0, x, y, 3);
    EXPECT_FLOAT_EQ(camera.camera_x, 80.0f) << x << "," << y;
    EXPECT_FLOAT_EQ(camera.camera_y, 40.0f) << x << "," << y;
  }
}

TEST(TacticsBoardCamera, ZoomAtOrBelowTheFloorIsOne) {
  // The value 0.05 is itself refused, and NaN is in the list because a plain "less than" test
  // would let it through and spoil the camera position.
  for (const float zoom : {0.0f, -2.0f, 0.05f, std::nanf("")}) {
    TacticsBoardCamera camera;
    camera.SetMap(100, 100, 16, 16);
    const vk2d::SpriteView2D view = camera.Frame(1, zoom, 0, 0, 50, 50, 3);
    EXPECT_FLOAT_EQ(view.zoom, 1.0f) << zoom;
    EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
    EXPECT_TRUE(std::isfinite(camera.camera_x));
  }
  // A zoom just above the floor is kept as given and not rounded up to 1.
  TacticsBoardCamera kept;
  EXPECT_FLOAT_EQ(kept.Frame(1, 0.06f, 0, 0, 0, 0, 3).zoom, 0.06f);
}

TEST(TacticsBoardCamera, FollowsWithMarginClampsAndSnapsToScreenPixels) {
  TacticsBoardCamera camera;
  camera.view_width = 320;
  camera.view_height = 240;
  camera.SetMap(100, 100, 16, 16);
  // The first frame centres on the cell, whose middle lies nearer to the map's corner than half a
  // view, so the clamp moves the camera to 160,120.
  camera.Frame(1, 1.0f, 0, 0, 0, 0, 3);
  // Placed on cell 0,0 and clamped into the map's corner.
  EXPECT_FLOAT_EQ(camera.camera_x, 160.0f);
  EXPECT_FLOAT_EQ(camera.camera_y, 120.0f);
  // Cell 17 (x 272..288) with a margin of 3 cells: the view's right edge
  // goes to 288 + 48.
  camera.FollowCell(17, 0, 3);
  // The camera position is the view's centre, so the right edge at 336 less half the view's width
  // of 320 gives 176.
  EXPECT_FLOAT_EQ(camera.camera_x, 336.0f - 160.0f);
  // Cell 99 ends at 1600 and its margin would reach 1648, so the clamp wins over the margin and
  // the view's edge stops at 1600.
  camera.FollowCell(99, 99, 3);
  EXPECT_FLOAT_EQ(camera.camera_x, 1600.0f - 160.0f) << "never past the map's end";
  EXPECT_FLOAT_EQ(camera.camera_y, 1600.0f - 120.0f);

  // At zoom 2 every offset is a whole number of half map pixels.
  TacticsBoardCamera zoomed;
  // Odd view sizes put half the view on a fraction (333 / 2 = 166.5), which would expose snapping
  // that rounds the centre without regard to the view's size.
  zoomed.view_width = 333;
  zoomed.view_height = 187;
  zoomed.SetMap(100, 100, 16, 16);
  zoomed.Frame(1, 2.0f, 0, 0, 20, 20, 3);
  for (int i = 0; i < 40; ++i) {
    // Neither step is a multiple of 0.5, the size of one screen pixel at zoom 2, so the position
    // leaves the grid on each pass and has to be snapped again.
    zoomed.camera_x += 0.37f;
    zoomed.camera_y += 0.61f;
    const vk2d::SpriteView2D view = zoomed.Frame(1, 2.0f, 0, 0, 20, 20, 3);
    EXPECT_FLOAT_EQ(view.scrollX * 2.0f, std::round(view.scrollX * 2.0f)) << i;
    EXPECT_FLOAT_EQ(view.scrollY * 2.0f, std::round(view.scrollY * 2.0f)) << i;
    // The snapped position is written back to the camera. If the camera kept its unsnapped value,
    // it would drift apart from the scroll the view reports.
    EXPECT_FLOAT_EQ(zoomed.camera_x, 333.0f / 2.0f + view.scrollX);
  }
  // With 3 as the first argument the offsets are rounded to whole numbers (1.4 to 1, -2.6 to -3);
  // with 1, further down, 1.4 passes through unchanged.
  const vk2d::SpriteView2D scaled = zoomed.Frame(3, 2.0f, 1.4f, -2.6f, 20, 20, 3);
  EXPECT_FLOAT_EQ(scaled.offsetX, 1.0f);
  EXPECT_FLOAT_EQ(scaled.offsetY, -3.0f);
  EXPECT_FLOAT_EQ(zoomed.Frame(1, 2.0f, 1.4f, 0, 20, 20, 3).offsetX, 1.4f);
}

// Frames on which a direction held from frame 0 counts as pressed.
std::vector<int> TacRepeatFrames(float fps, int frames) {
  TacticsButtonInput input;
  Game2DRawInput raw;
  std::vector<int> pressed;
  for (int f = 0; f < frames; ++f) {
    // The direction's bit stays down throughout but its press edge is given on frame 0 alone, so a
    // press recorded on a later frame can come from nothing but the repeat timer.
    input.Update(1u << 3, f == 0 ? 1u << 3 : 0u, raw, 1.0f / fps);
    EXPECT_EQ(input.held & kTacBitRight, kTacBitRight);
    if (input.pressed & kTacBitRight) pressed.push_back(f);
  }
  return pressed;
}

// The run at 144 frames a second is the one that proves the surplus is carried. Restarting the
// timer at each press would make steps of 12 whole frames (51, 63, 75), while carrying gives 11,
// 12 and 11. At 60 both ways give steps of 5 within these 42 frames.
TEST(TacticsButtonInput, DirectionRepeatsAfterDelayThenEveryIntervalAtAnyFrameRate) {
  // 60 fps: 0.35 s is frame 21, then 0.08 s steps of 4.8 frames, the surplus
  // carried (frames 26, 31, 35.4 -> 36, 40.2 -> 41).
  EXPECT_EQ(TacRepeatFrames(60.0f, 42), (std::vector<int>{0, 21, 26, 31, 36, 41}));
  // 144 fps: 50.4 -> 51, then every 11.52 frames: 61.9 -> 62, 73.4 -> 74, 84.96 -> 85.
  EXPECT_EQ(TacRepeatFrames(144.0f, 87), (std::vector<int>{0, 51, 62, 74, 85}));

  // Letting go resets the repeat: the next hold presses at once.
  TacticsButtonInput input;
  Game2DRawInput raw;
  // This hold of 0.3 s stays below the repeat delay of 0.35 s, so the release comes while the
  // timer is still waiting for its first repeat.
  input.Update(1u, 1u, raw, 0.3f);
  input.Update(0u, 0u, raw, 0.3f);
  EXPECT_EQ(input.held, 0u);
  input.Update(1u, 0u, raw, 0.01f);
  EXPECT_EQ(input.pressed & kTacBitUp, kTacBitUp) << "a fresh hold without its press edge repeats at once";
}

TEST(TacticsButtonInput, DecideCancelThirdAndPointer) {
  struct Case {
    std::uint32_t pressed;
    std::uint32_t bits;
  };
  // Several host bits lead to the same button, so each row sends one bit alone. Bit 11 yields no
  // button, in line with the attack flag that the action flags drop further down.
  for (const Case& c : std::vector<Case>{{1u << 12, kTacBitDecide},
                                         {1u << 7, kTacBitDecide},
                                         {1u << 4, kTacBitDecide},
                                         {1u << 13, kTacBitCancel},
                                         {1u << 5, kTacBitCancel},
                                         {1u << 15, kTacBitThird},
                                         {1u << 14, kTacBitThird},
                                         {1u << 11, 0u}}) {
    TacticsButtonInput input;
    Game2DRawInput raw;
    // Nothing is reported as held here, so the buttons have to come from the press edges in the
    // second argument.
    input.Update(0, c.pressed, raw, 0.016f);
    EXPECT_EQ(input.pressed, c.bits) << c.pressed;
  }

  TacticsButtonInput input;
  Game2DRawInput raw;
  raw.mouseInside = 1;
  raw.mouseX = 40;
  raw.mouseY = 50;
  raw.keys[2] = 1;  // right button down: cancel once
  // The host's edge bits are zero, so the cancel comes from the mouse key. The input compares the
  // key with its state in the previous Update, which is why one object is used for the whole
  // sequence.
  input.Update(0, 0, raw, 0.016f);
  EXPECT_EQ(input.pressed, kTacBitCancel);
  EXPECT_TRUE(input.pointer.valid && input.pointer.moved && !input.pointer.clicked);
  input.Update(0, 0, raw, 0.016f);
  EXPECT_EQ(input.pressed, 0u) << "held, not pressed again";
  // The right button goes up in the same frame as the left goes down. The left button is the
  // pointer's click and the right one affects the buttons.
  raw.keys[2] = 0;
  raw.keys[1] = 1;
  input.Update(0, 0, raw, 0.016f);
  EXPECT_TRUE(input.pointer.clicked);
  raw.keys[1] = 0;
  // Clicked and released are edges that last one Update: the press was reported in the call
  // before, the release in this one.
  input.Update(0, 0, raw, 0.016f);
  EXPECT_TRUE(input.pointer.released && !input.pointer.clicked);

  // A finger wins over the mouse; lifting it releases at the mouse position.
  raw.fingers[3] = {7, 300, 200, 1};
  // The finger sits in slot 3 with the slots before it empty, so the search cannot stop at the
  // first slot. The mouse is still inside at 40,50, yet the pointer moves to x 300.
  input.Update(0, 0, raw, 0.016f);
  EXPECT_TRUE(input.pointer.clicked);
  EXPECT_FLOAT_EQ(input.pointer.x, 300);
  input.Update(0, 0, raw, 0.016f);
  EXPECT_FALSE(input.pointer.clicked);
  raw.fingers[3] = {};
  input.Update(0, 0, raw, 0.016f);
  EXPECT_TRUE(input.pointer.released);
  // With the finger gone the pointer falls back to the mouse, so a release is reported at x 40 and
  // not at the finger's last place, 300.
  EXPECT_FLOAT_EQ(input.pointer.x, 40);
  raw.mouseInside = 0;
  // With no finger down and the mouse outside there is no position left to report, so the pointer
  // stops being valid.
  input.Update(0, 0, raw, 0.016f);
  EXPECT_FALSE(input.pointer.valid);
}

TEST(TacticsActionFlags, AttackNeverPressesAndPadEdgesMapToUnitButtons) {
  TacticsActionFlags flags;
  Game2DActionState actions;
  Game2DRawInput raw;
  Game2DKeyConfig config;
  Game2DInputFrame frame;
  // Action n lands in bit n - 4 of the frame, so action 11 is bit 7. It is kept in the held word
  // and removed from the pressed word.
  actions.held = 1u << 11;
  // Action 7 comes out twice, as its own bit 3 and as bit 8, the place of action 12.
  actions.pressed = (1u << 11) | (1u << 7);
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, (1u << (12 - 4)) | (1u << (7 - 4))) << "attack dropped, the interact key decides too";
  EXPECT_EQ(frame.held, 1u << (11 - 4));

  actions = {};
  actions.pressed = 1u << 6;
  // The shoulder goes down in the same frame as action 6 is pressed. The new edge yields action 8
  // and swallows action 6.
  raw.padButtons[g2d_pad::kRightShoulder] = 1;
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, 1u << (8 - 4)) << "the shoulder opens the list in place of the previous unit";
  // The second Build sees the shoulder already down in its remembered state, so there is no edge
  // and action 6 passes as usual.
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, 1u << (6 - 4)) << "held, not pressed again";
  raw.padButtons[g2d_pad::kRightShoulder] = 0;
  // This Build has no check of its own: it records the released shoulder, without which the next
  // press would not count as an edge.
  flags.Build(&frame, actions, raw, config);
  raw.padButtons[g2d_pad::kRightShoulder] = 1;
  raw.keys[16] = 1;  // Shift
  // With Shift down the shoulder's edge no longer displaces action 6, and both bits come out
  // together.
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, (1u << (8 - 4)) | (1u << (6 - 4)));

  actions = {};
  raw = {};
  raw.padButtons[g2d_pad::kY] = 1;
  raw.keys[66] = 1;
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, (1u << (6 - 4)) | (1u << (8 - 4))) << "Y and an unbound B";
  raw = {};
  // An empty frame again, so that B and Y are forgotten and the B pressed below is a fresh edge.
  flags.Build(&frame, actions, raw, config);
  // Binding key 66 to action 9 takes it away from its built-in use. The action word is empty here,
  // so Build does not turn the bound key into action 9 by itself.
  SetBinding(config, 9, kGame2DSlotKey2, 66);
  raw.keys[66] = 1;
  flags.Build(&frame, actions, raw, config);
  EXPECT_EQ(frame.pressed, 0u) << "B bound to an action is left to it";
}

// Sheet frames by name, a generation, a plain texture and sprites that
// resolve for every known frame (texture = frame + 1000).
class TacDrawServices final : public IGame2DRpgServices {
 public:
  std::map<std::string, std::int32_t> frames;
  // Raising this number tells the sprite cache that the image set has changed and the names must
  // be looked up again.
  std::int32_t generation = 1;
  std::int32_t lookups = 0;
  // Texture of the plain blocks and bars; 0 stands for having none, and then neither is drawn.
  std::uint32_t white = 9;
  bool ReadDataText(const std::string&, std::string& text) override {
    text.clear();
    return false;
  }
  std::uint32_t SheetTexture(std::int32_t) override { return 0; }
  std::int32_t SheetGeneration() override { return generation; }
  float ShakeScale() override { return 1; }
  std::int32_t TextureGeneration() override { return 0; }
  bool ReadConfigInt(const std::string&, std::int32_t&) override { return false; }
  std::int32_t LoadMapImage(const std::string&, bool, std::int32_t*, std::int32_t*) override { return -1; }
  // An unknown name gives 0, which means no image, so the tests number their frames from 1.
  std::int32_t FindSheetFrame(const std::string& reference) override {
    ++lookups;
    const auto it = frames.find(reference);
    return it != frames.end() ? it->second : 0;
  }
  // The given point is passed through untouched and the frame id is readable from the texture, so
  // a test can tell both where a unit was drawn and which facing was chosen.
  bool ResolveSprite(std::int32_t id, double, float x, float y, float, float, vk2d::SpriteInstance2D* instance,
                     std::uint32_t* texture) override {
    instance->x = x;
    instance->y = y;
    instance->w = instance->h = 16;
    *texture = static_cast<std::uint32_t>(id + 1000);
    return true;
  }
  // The rectangle is a small inner part of the texture, not 0 to 1, so a block drawn with the
  // wrong texture coordinates shows up in its u0.
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return white;
  }
};

struct TacDrawFixture {
  TacticsBoard2D board;
  TacticsDatabase db;
  TacDrawServices services;
  TacticsUnitSprites sprites;
  testing_fakes::KeepingBatch batch;

  // The types go in by a fixed order that the index assignments below rely on: 0 is the knight, 1
  // the slime. The spaces around the knight's sprite name are there to be trimmed, and "plain"
  // gets no sprite.
  explicit TacDrawFixture(const std::vector<std::string>& rows) {
    testing::TacticsAsciiBoard(rows, &board);
    for (const char* id : {"knight", "slime", "plain"}) {
      TacUnitType type;
      type.id = id;
      db.unit_types.push_back(type);
    }
    db.unit_types[0].sprite = " knight ";
    db.unit_types[1].sprite = "slime";
  }
  void Type(std::int32_t unit, const char* type) { board.Units()[static_cast<std::size_t>(unit)].type = type; }
  // Refresh has to come before the draw, since drawing reads the images resolved for this board's
  // units.
  void Draw(const TacticsUnitDrawParams& params = {}) {
    sprites.Refresh(&services, board, &db);
    DrawTacticsUnits(&batch, &services, board, sprites, params);
  }
};

TEST(TacticsUnitSprites, FacingsFallBackToDownThenBase) {
  TacDrawFixture f({"PE."});
  f.Type(0, "knight");
  f.Type(1, "slime");
  f.services.frames = {{"knight", 1}, {"knight_down", 2}, {"knight_up", 3}, {"slime", 7}};
  f.sprites.Refresh(&f.services, f.board, &f.db);
  EXPECT_EQ(*f.sprites.ForUnit(0), (TacFacingImages{2, 2, 2, 3})) << "the name is trimmed; left and right use down";
  EXPECT_EQ(*f.sprites.ForUnit(1), (TacFacingImages{7, 7, 7, 7})) << "only a base image: every facing";

  // 100 frames without a change resolve once; a new image set or a new unit
  // resolves again.
  for (int i = 0; i < 100; ++i) f.Draw();
  // The explicit Refresh above and the 100 draws share one resolution, so the count covers 101
  // refreshes.
  EXPECT_EQ(f.sprites.Resolutions(), 1);
  f.services.generation = 2;
  f.Draw();
  EXPECT_EQ(f.sprites.Resolutions(), 2);
  BoardUnit extra;
  // The third cell is the free one in the row "PE.". AddUnit reports failure by a negative index,
  // so the test stops there rather than go on without the unit.
  extra.x = 2;
  ASSERT_GE(f.board.AddUnit(extra), 0);
  // Two draws after the new unit raise the count by one, from 2 to 3, so the new board state is
  // remembered as well.
  f.Draw();
  f.Draw();
  EXPECT_EQ(f.sprites.Resolutions(), 3);
  EXPECT_EQ(*f.sprites.ForUnit(2), (TacFacingImages{})) << "a unit whose type is unknown has no image";
}

// The row "PAE" makes unit 0 the player's knight, unit 1 an ally and unit 2 an enemy. Only the
// knight is given an image, so the other two show the fallback block.
TEST(TacticsUnitDrawing, SpritesPerFacingBlocksAndBars) {
  TacDrawFixture f({"PAE", "..."});
  f.Type(0, "knight");
  f.services.frames = {{"knight", 1}, {"knight_left", 4}};
  BoardUnit& knight = f.board.Units()[0];
  knight.facing = kFaceLeft;
  knight.hp = 5;
  knight.maxHp = 10;
  f.board.Units()[1].done = 1;
  f.board.Units()[2].maxHp = 0;
  TacticsUnitDrawParams params;
  params.moving_unit = 2;
  params.moving_x = 40;
  params.moving_y = 20;
  f.Draw(params);

  // Seven pieces: sprite, bar background and bar for the knight, block, background and bar for the
  // ally, and a lone block for the enemy.
  ASSERT_EQ(f.batch.drawn.size(), 7u);
  const auto& sprite = f.batch.drawn[0];
  EXPECT_EQ(sprite.layer, kTacLayerUnits);
  EXPECT_EQ(sprite.texture, 1004) << "the left-facing image";
  EXPECT_FLOAT_EQ(sprite.instance.x, 8);
  EXPECT_FLOAT_EQ(sprite.instance.y, 16) << "foot point: the cell's bottom centre";
  EXPECT_EQ(sprite.instance.colour, 0xffffffffu);
  const auto& back = f.batch.drawn[1];
  const auto& bar = f.batch.drawn[2];
  EXPECT_EQ(back.layer, kTacLayerUnitBars);
  EXPECT_EQ(back.instance.colour, 0xc0000000u);
  // The bar is 0.8 of a 16 pixel cell, 12.8 wide, and centred on the cell's middle at 8, so it
  // starts at 1.6. The filled part is 5 / 10 of that width.
  EXPECT_FLOAT_EQ(back.instance.x, 8 - 6.4f);
  EXPECT_FLOAT_EQ(back.instance.y, 14);
  EXPECT_FLOAT_EQ(back.instance.w, 12.8f);
  EXPECT_FLOAT_EQ(bar.instance.w, 6.4f) << "half the hit points";
  EXPECT_EQ(bar.instance.colour, 0xff40e060u);

  // The done ally without an image: a grey block 12 x 13 whose bottom centre
  // is a pixel above its foot point.
  const auto& block = f.batch.drawn[3];
  EXPECT_EQ(block.texture, 9);
  EXPECT_EQ(block.instance.colour, 0xff808080u);
  EXPECT_FLOAT_EQ(block.instance.x, 24 - 6);
  EXPECT_FLOAT_EQ(block.instance.y, 16 - 1 - 13);
  EXPECT_FLOAT_EQ(block.instance.w, 12);
  EXPECT_FLOAT_EQ(block.instance.h, 13);
  EXPECT_FLOAT_EQ(block.instance.u0, 0.45f);
  // The walking enemy at its walk position, in red, with no bar (max hp 0).
  const auto& enemy = f.batch.drawn[6];
  EXPECT_EQ(enemy.instance.colour, 0xff4040e0u);
  // The block is centred on the walk position: 40 less half its width of 12 gives 34, where the
  // unit's own cell would give another place.
  EXPECT_FLOAT_EQ(enemy.instance.x, 40 - 6);
  EXPECT_EQ(f.batch.drawn[5].instance.colour, 0xff40e060u) << "the ally's bar";

  // A done unit's image is tinted; without a plain texture there are no
  // blocks and no bars.
  f.batch.drawn.clear();
  knight.done = 1;
  f.services.white = 0;
  f.Draw();
  // Only the knight has an image, so it is the one piece left once blocks and bars are gone. Its
  // tint 0x90 differs from the 0x80 grey of a done unit's block.
  ASSERT_EQ(f.batch.drawn.size(), 1u);
  EXPECT_EQ(f.batch.drawn[0].instance.colour, 0xff909090u);
}

struct TacScreenFixture {
  testing_fakes::FakeDrawServices services;
  // The draw context is given the address of this pointer and not the services themselves. The
  // pointer is therefore declared before the context and must stay in place as long as it; a
  // copied fixture would still point into the first one.
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext dc{&place};
  TacticsUi ui;
  TacticsBoardCamera camera;
  TacticsScreenFrame frame;

  // The tac:: prefix is required: inside the struct the member hides the free function of the same
  // name.
  TacticsScreenDrawn DrawTacticsScreen() { return tac::DrawTacticsScreen(&dc, &ui, camera, frame); }
  TacScreenFixture() {
    camera.view_width = 320;
    camera.view_height = 240;
    camera.SetMap(40, 40, 16, 16);
    // The screen's board size has to agree with the camera's map, because cell numbers are turned
    // into columns and rows with it.
    frame.columns = frame.rows = 40;
  }
  // Returns copies in the order they were recorded, so a result stays usable after the next draw.
  std::vector<RpgDrawCommand> OnLayer(std::int32_t layer) {
    std::vector<RpgDrawCommand> out;
    for (const RpgDrawCommand& c : dc.Commands()) {
      if (c.layer == layer) out.push_back(c);
    }
    return out;
  }
};

TEST(TacticsScreenDrawing, BoardViewInWorldPixelsAndCursorByPhase) {
  TacScreenFixture f;
  f.camera.Frame(1, 2.0f, 0, 0, 20, 20, 3);
  // A cell number is row * 40 + column, so 820 is 20 * 40 + 20.
  f.ui.overlay.move_cells = {820, 821, 0};  // cells 20,20 and 21,20 in view, 0,0 out of it
  f.ui.overlay.cursor_x = f.ui.overlay.cursor_y = 20;
  f.frame.phase = 3;
  f.DrawTacticsScreen();
  const std::vector<RpgDrawCommand> select = f.OnLayer(3);
  ASSERT_EQ(select.size(), 2u) << "the two cells in view";
  // The mark is inset one pixel from the cell's corner, 320 + 1, while the cursor's edge below
  // starts at the corner itself.
  EXPECT_FLOAT_EQ(select[0].x, 20 * 16 + 1) << "a cell's world position whatever the camera";
  EXPECT_FLOAT_EQ(select[0].y, 20 * 16 + 1);
  EXPECT_FLOAT_EQ(select[1].x, 21 * 16 + 1);
  ASSERT_EQ(f.OnLayer(4).size(), 4u) << "the cursor's four edges above the cells";
  EXPECT_FLOAT_EQ(f.OnLayer(4)[0].x, 20 * 16);
  // The context's width is the view's 320, not the 160 map pixels that are visible at zoom 2.
  EXPECT_EQ(f.dc.Width(), 320);

  // The same fixture is drawn again for each phase. The count stays at 4 and does not grow to 8,
  // so each draw starts a new command list, and the cursor flag is set anew and not left from the
  // phase before.
  for (const auto& [phase, shown] : std::vector<std::pair<int, bool>>{{7, true}, {8, false}, {10, false}, {0, false}}) {
    f.frame.phase = phase;
    f.DrawTacticsScreen();
    EXPECT_EQ(f.ui.overlay.cursor_visible, shown) << phase;
    EXPECT_EQ(f.OnLayer(4).size(), shown ? 4u : 0u) << phase;
  }
}

TEST(TacticsScreenDrawing, TinyViewAndTouchButtons) {
  TacScreenFixture f;
  f.camera.view_width = 8;
  f.camera.view_height = 8;
  f.DrawTacticsScreen();
  // A view smaller than 16 is raised to 16 on both axes before it reaches the context.
  EXPECT_EQ(f.dc.Width(), 16);
  EXPECT_EQ(f.dc.Height(), 16);

  TacScreenFixture t;
  EXPECT_FALSE(t.DrawTacticsScreen().buttons_shown) << "no touch seen yet";
  t.ui.last_input_touch = true;
  EXPECT_TRUE(t.DrawTacticsScreen().buttons_shown);
  EXPECT_FALSE(t.OnLayer(kTacLayerButtons).empty());
  t.frame.step_had_event = true;
  EXPECT_FALSE(t.DrawTacticsScreen().buttons_shown);
  EXPECT_TRUE(t.OnLayer(kTacLayerButtons).empty()) << "a frame that returned an event word";
  // The event flag is cleared first, so that the missing buttons can be put down to the screen no
  // longer running.
  t.frame.step_had_event = false;
  t.frame.running = false;
  EXPECT_FALSE(t.DrawTacticsScreen().buttons_shown);
}

}  // namespace
}  // namespace torvex::tac
