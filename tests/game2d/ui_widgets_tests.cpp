// The UI widgets: the menu list's keys and pointer rules, the text cache's
// atlas pages, budget and canvases across generations, the window's
// animation and skins, the pop-up and corner button, the line split and the
// UI terms.
#include <algorithm>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "game2d/draw_services_fake.h"

namespace torvex {
namespace {

using testing_fakes::FakeDrawServices;

UiInputState Pointer(float x, float y, bool pressed, bool released, bool touch) {
  UiInputState input;
  input.pointerActive = 1;
  input.pointerPressed = pressed ? 1 : 0;
  input.pointerReleased = released ? 1 : 0;
  input.pointerX = x;
  input.pointerY = y;
  input.touch = touch ? 1 : 0;
  return input;
}

class UiWidgetsTest : public ::testing::Test {
 protected:
  UiWidgetsTest() : context(&place) {
    services.rasterize = true;
    std::vector<UiMenuItem> items;
    for (int i = 0; i < 10; ++i) items.push_back({"item" + std::to_string(i), {}, {}, i != 5, {}});
    menu.SetItems(items);
    menu.SetVisibleRows(4);
    menu.Layout(0, 0, 300, 4 * 36 + 32, 24, false);  // rows at y 16, 52, 88, 124
  }
  // A press and release at the row's centre.
  UiMenuResult Tap(int row, bool touch) {
    menu.Update(Pointer(100, 34 + 36.0f * row, true, false, touch), &context);
    return menu.Update(Pointer(100, 34 + 36.0f * row, false, true, touch), &context);
  }
  FakeDrawServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context;
  UiMenuList menu;
};

TEST_F(UiWidgetsTest, MenuKeysStopAtTheEndsAndPageScrolls) {
  UiInputState input;
  input.triggers = kUiNavPageDown;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 4);
  EXPECT_EQ(menu.FirstIndex(), 1);
  menu.SetCursor(9);
  services.sounds.clear();
  input.triggers = kUiNavDown;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuNone);
  EXPECT_TRUE(services.sounds.empty());
  // Up and decide together: the move comes first.
  input.triggers = kUiNavUp | kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuDecided);
  EXPECT_EQ(menu.Cursor(), 8);
  // Cancel wins over decide; a disabled item buzzes.
  input.triggers = kUiNavCancel | kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuCancelled);
  menu.SetCursor(5);
  input.triggers = kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuNone);
  EXPECT_EQ(services.sounds.back(), "buzzer");
}

TEST_F(UiWidgetsTest, MenuTapsAndClicks) {
  // A click on another item moves there and decides.
  EXPECT_EQ(Tap(2, false), kUiMenuDecided);
  EXPECT_EQ(menu.Cursor(), 2);
  // On touch the first tap selects, the second decides.
  EXPECT_EQ(Tap(1, true), kUiMenuMoved);
  EXPECT_EQ(Tap(1, true), kUiMenuDecided);
  // With a single tap set to decide, one tap is enough.
  menu.SetTapDecides(true);
  EXPECT_EQ(Tap(3, true), kUiMenuDecided);
  // A press released over another item decides nothing.
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 70, false, true, true), &context), kUiMenuNone);
  EXPECT_EQ(menu.HitTest(100, 500), -1);
}

TEST_F(UiWidgetsTest, MenuWheelAndDragScroll) {
  // Half a wheel step a frame scrolls one row every second frame.
  UiInputState wheel;
  wheel.wheel = -0.5f;
  EXPECT_EQ(menu.Update(wheel, &context), kUiMenuNone);
  EXPECT_EQ(menu.Update(wheel, &context), kUiMenuMoved);
  EXPECT_EQ(menu.FirstIndex(), 1);
  EXPECT_EQ(menu.Cursor(), 1) << "pulled into view";
  menu.Update(wheel, &context);
  menu.Update(wheel, &context);
  ASSERT_EQ(menu.FirstIndex(), 2);

  // A touch drag of 15 pixels is still a tap; one of 40 pixels down
  // scrolls a row back and its release decides nothing.
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 49, false, false, true), &context), kUiMenuNone);
  EXPECT_EQ(menu.Update(Pointer(100, 49, false, true, true), &context), kUiMenuDecided);
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 74, false, false, true), &context), kUiMenuMoved);
  EXPECT_EQ(menu.FirstIndex(), 1);
  EXPECT_EQ(menu.Update(Pointer(100, 74, false, true, true), &context), kUiMenuNone);
}

TEST_F(UiWidgetsTest, TextCacheFollowsTheGeneration) {
  UiTextCache cache;
  EXPECT_FLOAT_EQ(cache.TextWidth(&context, "abc", 24), 30);
  EXPECT_FLOAT_EQ(cache.DrawText(&context, "abcdefghijkl", 24, 500, 0, 0xFFFFFFFFu, 3, UiTextAlign::kRight), 120);
  ASSERT_EQ(context.Commands().size(), 1u);
  EXPECT_FLOAT_EQ(context.Commands()[0].x, 380);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_FLOAT_EQ(cache.DrawText(&context, "", 24, 0, 0, 0xFFFFFFFFu, 3, UiTextAlign::kLeft), 0);

  // Released while the generation holds; after a change only forgotten.
  const std::int32_t first_canvas = static_cast<std::int32_t>(context.Commands()[0].canvasId);
  cache.ReleaseAll(&context);
  EXPECT_EQ(context.FindCanvas(first_canvas), nullptr);
  cache.TextWidth(&context, "abc", 24);
  ++services.generation;
  cache.ReleaseAll(&context);
  EXPECT_EQ(cache.Size(), 0u);
}

TEST(UiWindow, OpensOverATenthOfASecond) {
  UiWindow window;
  window.Open();
  EXPECT_FLOAT_EQ(window.Animate(0.05f), 0.5f);
  EXPECT_FLOAT_EQ(window.Animate(-1.0f), 0.5f);
  EXPECT_FALSE(window.IsSettled());
  window.Animate(0.05f);
  EXPECT_TRUE(window.IsFullyOpen());
  window.Close();
  EXPECT_FALSE(window.IsSettled());
}

TEST(UiLines, SplitAtLineFeedsAndBackslashN) {
  EXPECT_EQ(SplitUiLines("a\r\nb\\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitUiLines(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitUiLines("end\n"), (std::vector<std::string>{"end", ""}));
  EXPECT_EQ(SplitUiLines("a\\"), std::vector<std::string>{"a\\"});
  EXPECT_EQ(DefaultUiTerm("back"), "もどる");
}

TEST(UiTerms, FormatTermFillsKnownPlaceholdersOnly) {
  struct Case {
    const char* templ;
    const char* want;
  };
  const Case cases[] = {
      {"{b}に{n}のダメージ！", "スライムに-5のダメージ！"},
      {"{x} and {a}", "{x} and ヒーロー"},
      {"{n}{n}", "-5-5"},
      {"open { here", "open { here"},
      {"{item}を手に入れた{", "やくそうを手に入れた{"},
      {"{{a}}", "{ヒーロー}"},
      {"{a", "{a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTerm(c.templ, "ヒーロー", "スライム", -5, "やくそう"), c.want) << c.templ;
  }
}

// A draw context that keeps what it is asked: a text "WxH..." rasterises as
// W x H pixels (any other text as 10 x 20 a byte), canvases get ids from 1,
// images are the names in `images`, and the generation is a knob.
class RecordingDc final : public IRpgDrawContext {
 public:
  struct Draw {
    char kind = 0;  // 'i' image, 'r' image rectangle, 'f' fill
    std::int32_t id = 0;
    float sx = 0, sy = 0, x = 0, y = 0, width = 0, height = 0;
    std::uint32_t colour = 0;
    std::int32_t layer = 0;
  };
  std::int32_t width = 1280, height = 720, generation = 0;
  bool short_pixels = false;
  std::map<std::string, std::int32_t> images;
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> canvases;
  std::vector<std::int32_t> released;
  std::vector<std::string> lookups, sounds;
  std::vector<Draw> draws;
  std::int32_t next_canvas = 1, rasterised = 0;

  std::int32_t Width() override { return width; }
  std::int32_t Height() override { return height; }
  std::int32_t Generation() override { return generation; }
  bool RasterizeText(std::string_view text, std::int32_t, std::vector<std::uint8_t>* pixels, std::int32_t* w,
                     std::int32_t* h) override {
    ++rasterised;
    pixels->clear();
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%dx%d", w, h) != 2) {
      *w = 10 * static_cast<std::int32_t>(text.size());
      *h = 20;
    }
    pixels->assign(static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h) * 4 - (short_pixels ? 1 : 0), 0xFF);
    return true;
  }
  std::int32_t CreateCanvas(std::int32_t w, std::int32_t h) override {
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return 0;
    canvases[next_canvas] = {w, h};
    return next_canvas++;
  }
  bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   const std::uint8_t* pixels) override {
    const auto found = canvases.find(id);
    return found != canvases.end() && pixels != nullptr && w > 0 && h > 0 && x >= 0 && y >= 0 &&
           x + w <= found->second.first && y + h <= found->second.second;
  }
  void ReleaseCanvas(std::int32_t id) override {
    released.push_back(id);
    canvases.erase(id);
  }
  std::int32_t ResolveImage(std::string_view name) override {
    lookups.emplace_back(name);
    const auto found = images.find(std::string(name));
    return found == images.end() ? 0 : found->second;
  }
  void DrawImage(std::int32_t image, float x, float y, float w, float h, std::uint32_t colour,
                 std::int32_t layer) override {
    draws.push_back({'i', image, 0, 0, x, y, w, h, colour, layer});
  }
  void DrawImageRect(std::int32_t canvas, float sx, float sy, float, float, float x, float y, float w, float h,
                     std::uint32_t colour, std::int32_t layer) override {
    draws.push_back({'r', canvas, sx, sy, x, y, w, h, colour, layer});
  }
  void FillRect(float x, float y, float w, float h, std::uint32_t colour, std::int32_t layer) override {
    draws.push_back({'f', 0, 0, 0, x, y, w, h, colour, layer});
  }
  void PlaySound(std::string_view name) override { sounds.emplace_back(name); }
};

std::string Square(int side) { return std::to_string(side) + "x" + std::to_string(side); }

TEST(UiTextCache, ShelvesLeaveAGapAndOversizedTextsGetTheirOwnPage) {
  RecordingDc dc;
  UiTextCache cache;
  const UiTextCache::Entry first = cache.GetEntry(&dc, "10x10", 24);
  const UiTextCache::Entry beside = cache.GetEntry(&dc, "20x5", 24);
  const UiTextCache::Entry below = cache.GetEntry(&dc, "5x30", 24);
  EXPECT_EQ(first.canvas, beside.canvas);
  EXPECT_EQ(first.canvas, below.canvas);
  EXPECT_FLOAT_EQ(beside.x, 11);
  EXPECT_FLOAT_EQ(beside.y, 0);
  EXPECT_FLOAT_EQ(below.x, 0);
  EXPECT_FLOAT_EQ(below.y, 11) << "a taller text opens a shelf below";

  // 1023 pixels and its gap still fit a shared page; 1024 pixels do not.
  const UiTextCache::Entry wide = cache.GetEntry(&dc, "1023x8", 24);
  EXPECT_EQ(dc.canvases.at(wide.canvas), std::make_pair(1024, 1024));
  const UiTextCache::Entry wider = cache.GetEntry(&dc, "1024x8", 24);
  EXPECT_EQ(dc.canvases.at(wider.canvas), std::make_pair(1024, 8));
  ASSERT_EQ(cache.Pages().size(), 2u);
  EXPECT_TRUE(cache.Pages()[1].single);
  EXPECT_NE(cache.GetEntry(&dc, "4x4", 24).canvas, wider.canvas) << "nothing joins a single-text page";

  // The same text at another size is another entry; a hit rasterises nothing.
  cache.GetEntry(&dc, "10x10", 16);
  const std::int32_t rasterised = dc.rasterised;
  EXPECT_EQ(cache.GetEntry(&dc, "10x10", 24).canvas, first.canvas);
  EXPECT_EQ(dc.rasterised, rasterised);
  EXPECT_EQ(cache.Size(), 7u);
}

TEST(UiTextCache, ABudgetOfFourPagesEvictsTheLeastRecentlyUsedOneOnlyInALaterFrame) {
  RecordingDc dc;
  UiTextCache cache;
  for (int i = 0; i < 5; ++i) cache.GetEntry(&dc, Square(1019 + i), 24);  // a page each
  EXPECT_EQ(cache.Pages().size(), 5u) << "pages drawn this frame are never evicted";
  EXPECT_TRUE(dc.released.empty());

  cache.TakeFrameStats();
  const UiTextCache::Entry kept = cache.GetEntry(&dc, Square(1020), 24);
  cache.GetEntry(&dc, Square(1018), 24);
  // Five pages and a new one: the two least recently used (pages 0 and 2)
  // go, and the texts of later pages move down with their pages.
  ASSERT_EQ(cache.Pages().size(), 4u);
  EXPECT_EQ(dc.released, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(cache.Size(), 4u);
  const std::int32_t rasterised = dc.rasterised;
  EXPECT_EQ(cache.GetEntry(&dc, Square(1022), 24).canvas, 4);
  EXPECT_EQ(cache.GetEntry(&dc, Square(1020), 24).canvas, kept.canvas);
  EXPECT_EQ(dc.rasterised, rasterised);
  EXPECT_EQ(cache.Pages()[1].canvas, 4);
  // An evicted text is rasterised again when next drawn.
  cache.GetEntry(&dc, Square(1019), 24);
  EXPECT_EQ(dc.rasterised, rasterised + 1);
  const UiTextCache::FrameStats stats = cache.TakeFrameStats();
  EXPECT_EQ(stats.layouts, 2);
  EXPECT_EQ(cache.LayoutsTotal(), 7u);
}

TEST(UiTextCache, AGenerationChangeEmptiesTheCacheWithoutReleasing) {
  RecordingDc dc;
  UiTextCache cache;
  cache.GetEntry(&dc, "HP", 24);
  ++dc.generation;
  // Even a lookup that draws nothing notices the change.
  EXPECT_EQ(cache.GetEntry(&dc, "", 24).canvas, 0);
  EXPECT_EQ(cache.GetEntry(&dc, "HP", 0).canvas, 0);
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_TRUE(cache.Pages().empty());
  EXPECT_TRUE(dc.released.empty());

  cache.GetEntry(&dc, "HP", 24);
  ++dc.generation;
  cache.ReleaseAll(&dc);
  EXPECT_TRUE(dc.released.empty()) << "the canvases belong to the old generation";
  EXPECT_TRUE(cache.Pages().empty());

  // Too few pixels: nothing stored, tried again at the next lookup.
  dc.short_pixels = true;
  const std::int32_t rasterised = dc.rasterised;
  EXPECT_EQ(cache.GetEntry(&dc, "MP", 24).canvas, 0);
  EXPECT_EQ(cache.GetEntry(&dc, "MP", 24).canvas, 0);
  EXPECT_EQ(dc.rasterised, rasterised + 2);
  EXPECT_EQ(cache.Size(), 0u);
}

TEST(UiTextCache, AlignmentMovesTheDrawnRectangle) {
  RecordingDc dc;
  UiTextCache cache;
  cache.GetEntry(&dc, "7x30", 24);
  struct Case {
    UiTextAlign align;
    float x;
  };
  for (const Case& c : {Case{UiTextAlign::kLeft, 500}, Case{UiTextAlign::kCentre, 440}, Case{UiTextAlign::kRight, 380}}) {
    dc.draws.clear();
    EXPECT_FLOAT_EQ(cache.DrawText(&dc, "120x20", 24, 500, 9, 0xFFFFFFFFu, 3, c.align), 120);
    ASSERT_EQ(dc.draws.size(), 1u);
    EXPECT_FLOAT_EQ(dc.draws[0].x, c.x);
    EXPECT_FLOAT_EQ(dc.draws[0].sx, 8) << "the text's place in the page";
    EXPECT_FLOAT_EQ(dc.draws[0].width, 120);
  }
}

class TermModel final : public IRpgUiModel {
 public:
  std::string Term(std::string_view key) override { return key == "hp" ? "たいりょく" : ""; }
};

TEST(UiTerms, ModelTextThenDefaultThenTheKey) {
  TermModel model;
  EXPECT_EQ(ResolveUiTerm(&model, "hp"), "たいりょく");
  EXPECT_EQ(ResolveUiTerm(&model, "lv"), "Lv");
  EXPECT_EQ(ResolveUiTerm(nullptr, "lose"), "ぜんめつ した……");
  EXPECT_EQ(ResolveUiTerm(&model, "no_such_term"), "no_such_term");
  EXPECT_EQ(DefaultUiTerm("no_such_term"), "");
  ASSERT_EQ(DefaultUiTerms().size(), 57u);
  EXPECT_EQ(DefaultUiTerms().front().key, "menu_item");
  EXPECT_EQ(DefaultUiTerms().back().key, "no_mp");
  EXPECT_EQ(FormatTerm(DefaultUiTerm("damage"), "", "スライム", -5, ""), "スライム に -5 の ダメージ！");
}

TEST(UiWindow, DrawsFromItsCentreAsAFlatPanelOrFromItsSkin) {
  RecordingDc dc;
  UiWindow window;
  window.SetUiRect(10, 100, 200, 100);
  window.Open();
  window.Animate(0.05f);
  window.Draw(&dc, 4);
  ASSERT_EQ(dc.draws.size(), 5u) << "panel and four border lines";
  EXPECT_FLOAT_EQ(dc.draws[0].y, 125);
  EXPECT_FLOAT_EQ(dc.draws[0].height, 50);
  EXPECT_EQ(dc.draws[0].colour, 0xC0301010u);
  EXPECT_EQ(dc.draws[1].colour, 0xE6F0E8E8u);

  // Nine parts with corners of 8 on a window 10 wide: corners of 5 and a
  // centre column of no width, skipped.
  for (const char* part : {"_tl", "_t", "_tr", "_l", "_c", "_r", "_bl", "_b", "_br"}) {
    dc.images[std::string("frame") + part] = static_cast<std::int32_t>(dc.images.size()) + 1;
  }
  window.SetUiRect(0, 0, 10, 40);
  window.Animate(1);
  window.SetSkin("frame", 8);
  dc.draws.clear();
  window.Draw(&dc, 4);
  ASSERT_EQ(dc.draws.size(), 6u);
  EXPECT_FLOAT_EQ(dc.draws[0].width, 5);
  EXPECT_FLOAT_EQ(dc.draws[0].height, 8);
  EXPECT_FLOAT_EQ(dc.draws[1].x, 5);
  EXPECT_EQ(dc.draws[1].id, dc.images["frame_tr"]);

  // The same name keeps its lookups; without "_br" the whole image, and
  // without that the flat panel.
  const std::size_t lookups = dc.lookups.size();
  window.SetSkin("frame", 8);
  window.Draw(&dc, 4);
  EXPECT_EQ(dc.lookups.size(), lookups);
  dc.images.erase("frame_br");
  dc.images["frame"] = 77;
  ++dc.generation;
  dc.draws.clear();
  window.Draw(&dc, 4);
  ASSERT_EQ(dc.draws.size(), 1u);
  EXPECT_EQ(dc.draws[0].id, 77);
  EXPECT_EQ(dc.draws[0].colour, 0xFFFFFFFFu);
  window.SetSkin("other", 0);
  dc.draws.clear();
  window.Draw(&dc, 4);
  EXPECT_EQ(dc.draws.size(), 5u);
  EXPECT_EQ(dc.lookups.back(), "other");
}

TEST(UiPopupMessage, PlacedAtTheTopAndDismissedOnlyWhenFullyOpen) {
  RecordingDc dc;
  UiTextCache cache;
  UiPopupMessage popup;
  popup.Show("40x20", 0);
  UiInputState decide;
  decide.triggers = kUiNavConfirm;
  EXPECT_TRUE(popup.Update(decide, 0.05f));
  EXPECT_TRUE(popup.window.IsOpen()) << "input while opening is ignored";
  EXPECT_TRUE(popup.Update(UiInputState{}, 0.05f));
  EXPECT_TRUE(popup.Update(UiInputState{}, 100.0f)) << "shown for 0 seconds: waits for the player";
  popup.Draw(&dc, &cache, 24, 6);
  ASSERT_GE(dc.draws.size(), 6u);
  EXPECT_FLOAT_EQ(dc.draws[0].x, 384);
  EXPECT_FLOAT_EQ(dc.draws[0].y, 32);
  EXPECT_FLOAT_EQ(dc.draws[0].width, 512);
  EXPECT_FLOAT_EQ(dc.draws[0].height, 68);
  EXPECT_FLOAT_EQ(dc.draws[5].x, 416) << "the line";
  EXPECT_TRUE(popup.Update(decide, 0.0f));
  EXPECT_FALSE(popup.window.IsOpen());
  EXPECT_TRUE(popup.Update(UiInputState{}, 0.05f));
  EXPECT_FALSE(popup.Update(UiInputState{}, 0.05f)) << "gone once closed";

  // Two seconds counted from the frame it is fully open in.
  popup.Show("a", 2);
  popup.Update(UiInputState{}, 0.0625f);
  popup.Update(UiInputState{}, 0.0625f);
  popup.Update(UiInputState{}, 1.875f);
  EXPECT_TRUE(popup.window.IsOpen());
  popup.Update(UiInputState{}, 0.0625f);
  EXPECT_FALSE(popup.window.IsOpen());
}

// A pop-up of many lines lays out, measures and draws only the lines the
// screen has room for: (720 - 64) / 36 = 18 rows at size 24, in a window
// that ends inside the screen.
TEST(UiPopupMessage, ManyLinesMakeOnlyThePicturesTheScreenShows) {
  RecordingDc dc;
  UiTextCache cache;
  UiPopupMessage popup;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line" + std::to_string(i) + "\n";
  popup.Show(text, 0);
  popup.Update(UiInputState{}, 1.0f);
  popup.Draw(&dc, &cache, 24, 6);
  EXPECT_EQ(dc.rasterised, 18);
  const auto lines = std::count_if(dc.draws.begin(), dc.draws.end(), [](const RecordingDc::Draw& d) { return d.kind == 'r'; });
  EXPECT_EQ(lines, 18);
  ASSERT_FALSE(dc.draws.empty());
  EXPECT_LE(dc.draws[0].y + dc.draws[0].height, 720.0f);
}

// A line wider than the widest window (a long item name in a gain message)
// goes on in the next rows inside the window, broken between whole
// characters; a line that fits stays one row. The test context's text is
// 10 pixels a byte: the window is 1248 wide and holds 1184 pixels a row.
TEST(UiPopupMessage, ALineTooWideForTheScreenGoesOnInTheNextRows) {
  struct Case {
    std::string text;
    std::vector<float> widths;  // of the rows drawn, in order
  };
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "あ";
  const Case cases[] = {
      {std::string(300, 'a'), {1180, 1180, 640}},
      {kana, {1170, 1170, 660}},  // 39 characters of 30 pixels a row
      {"short\n" + std::string(120, 'b'), {50, 1180, 20}},
  };
  for (const Case& c : cases) {
    RecordingDc dc;
    UiTextCache cache;
    UiPopupMessage popup;
    popup.Show(c.text, 0);
    popup.Update(UiInputState{}, 1.0f);
    popup.Draw(&dc, &cache, 24, 6);
    ASSERT_FALSE(dc.draws.empty());
    const RecordingDc::Draw window = dc.draws[0];
    EXPECT_FLOAT_EQ(window.width, 1248) << c.text;
    EXPECT_FLOAT_EQ(window.height, static_cast<float>(c.widths.size()) * 36 + 32) << c.text;
    std::vector<float> widths;
    for (const RecordingDc::Draw& d : dc.draws) {
      if (d.kind != 'r') continue;
      widths.push_back(d.width);
      EXPECT_LE(d.x + d.width, window.x + window.width - 32) << "a row runs past the window: " << c.text;
    }
    EXPECT_EQ(widths, c.widths) << c.text;
  }
}

TEST(UiCornerButton, SixteenPixelsFromTheBottomRight) {
  RecordingDc dc;
  float x = 0, y = 0, w = 0, h = 0;
  CornerButtonRect(&dc, 24, &x, &y, &w, &h);
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{1144, 656, 120, 48}));
  UiInputState press = Pointer(1144, 656, true, false, true);
  EXPECT_TRUE(UiHitsCornerButton(press, &dc, 24));
  press.pointerX = 1264;
  EXPECT_FALSE(UiHitsCornerButton(press, &dc, 24));
  UiTextCache cache;
  EXPECT_FLOAT_EQ(DrawCornerButton(&dc, &cache, "60x20", 24, 2), 60);
  EXPECT_FLOAT_EQ(dc.draws.back().x, 1174);
}

TEST(UiMenuGrid, ColumnsScrollByRowsAndClampAtTheLastItem) {
  RecordingDc dc;
  UiMenuList menu;
  menu.SetItems(std::vector<UiMenuItem>(7));
  menu.SetColumns(3);
  menu.SetVisibleRows(2);
  EXPECT_EQ(menu.MaxFirstIndex(), 3);
  UiInputState input;
  input.triggers = kUiNavRight;
  menu.SetCursor(2);
  EXPECT_EQ(menu.Update(input, &dc), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 3) << "plain index steps";
  menu.SetCursor(5);
  input.triggers = kUiNavDown;
  EXPECT_EQ(menu.Update(input, &dc), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 6);
  EXPECT_EQ(menu.FirstIndex(), 3);
  dc.sounds.clear();
  EXPECT_EQ(menu.Update(input, &dc), kUiMenuNone);
  EXPECT_TRUE(dc.sounds.empty());

  // One column: left and right do nothing.
  menu.SetColumns(1);
  input.triggers = kUiNavLeft | kUiNavRight;
  EXPECT_EQ(menu.Update(input, &dc), kUiMenuNone);
  // An empty list is harmless.
  menu.SetItems({});
  input.triggers = kUiNavDown | kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &dc), kUiMenuNone);
  EXPECT_EQ(menu.SelectedItem(), nullptr);
  EXPECT_EQ(menu.HitTest(20, 20), -1);
}

TEST(UiMenuGrid, LayoutFitsRowsAndTheMouseTakesTheCursorOnlyWhenItMoves) {
  RecordingDc dc;
  UiMenuList menu;
  menu.SetItems(std::vector<UiMenuItem>(10));
  EXPECT_EQ(menu.Layout(0, 0, 300, 300, 24, true), 24);
  EXPECT_EQ(menu.VisibleRows(), 7);
  EXPECT_EQ(menu.Layout(0, 0, 300, 300, 0, true), 24);
  float x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(menu.ItemRect(2, &x, &y, &w, &h));
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{16, 88, 268, 36}));
  EXPECT_FALSE(menu.ItemRect(7, &x, &y, &w, &h));

  UiInputState mouse = Pointer(100, 34 + 36 * 3, false, false, false);
  EXPECT_EQ(menu.Update(mouse, &dc), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 3);
  UiInputState keys = mouse;
  keys.triggers = kUiNavDown;
  menu.Update(keys, &dc);
  EXPECT_EQ(menu.Update(mouse, &dc), kUiMenuNone) << "a resting pointer keeps away";
  EXPECT_EQ(menu.Cursor(), 4);
  mouse.pointerX += 1;
  EXPECT_EQ(menu.Update(mouse, &dc), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 3);
}

TEST(UiMenuGrid, DrawsItemsCursorAndMarksOnlyWhenTheWindowIsOpen) {
  RecordingDc dc;
  UiTextCache cache;
  UiWindow window;
  window.SetUiRect(0, 0, 300, 4 * 36 + 32);
  UiMenuList menu;
  std::vector<UiMenuItem> items(6);
  items[1] = {"50x20", "30x20", "potion", false, "p"};
  menu.SetItems(items);
  menu.SetVisibleRows(4);
  menu.Layout(0, 0, 300, 4 * 36 + 32, 24, false);
  menu.SetCursor(1);
  window.Open();
  window.Animate(0.05f);
  menu.Draw(&dc, &cache, window, 24, 10);
  EXPECT_TRUE(dc.draws.empty()) << "nothing while opening";

  window.Animate(0.05f);
  menu.Draw(&dc, &cache, window, 24, 10);
  ASSERT_EQ(dc.draws.size(), 4u) << "cursor, label, value and the down mark (the icon is missing)";
  EXPECT_EQ(dc.draws[0].colour, 0x52FFFFFFu);
  EXPECT_FLOAT_EQ(dc.draws[0].y, 52);
  EXPECT_EQ(dc.draws[1].colour, 0x80B0B0B0u);
  EXPECT_FLOAT_EQ(dc.draws[1].x, 16 + 8 + 24 + 6) << "the icon's room stays";
  EXPECT_FLOAT_EQ(dc.draws[2].x, 16 + 268 - 8 - 30);
  EXPECT_EQ(dc.lookups.back(), "potion");
  EXPECT_FLOAT_EQ(dc.draws[3].y, 4 * 36 + 32 - 1.3f * 16 - 1);
  EXPECT_FLOAT_EQ(dc.draws[3].width, 30) << "the mark at size 16 (\"▼\" is 3 bytes)";

  menu.focused = false;
  menu.SetCursor(5);
  dc.draws.clear();
  menu.Draw(&dc, &cache, window, 24, 10);
  ASSERT_FALSE(dc.draws.empty());
  EXPECT_EQ(dc.draws[0].colour, 0x2EFFFFFFu);
  EXPECT_FLOAT_EQ(dc.draws[0].y, 16 + 3 * 36);
  EXPECT_FLOAT_EQ(dc.draws.back().y, 1) << "only the up mark";
}

}  // namespace
}  // namespace torvex
