// The RPG battle screen: its lifecycle, the window layout, the displays
// rebuilt from the battle and the drawing of one frame.
#include "runtime/genres/rpg/rpg_battle_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpg/rpg_ui_db_model.h"

namespace torvex::rpg {
namespace {

constexpr std::uint32_t kBattleWhite = 0xFFFFFFFFu;

std::uint32_t BattleFallenColour() { return PackRgbAlpha(0x8080FFu, 1.0f); }

}  // namespace

// The speed is clamped before it indexes the table, so 1 gives 0.55, 7 reads the last entry, 0.25,
// and -1 the first, 1.0.
float BattleMessageWait(std::int32_t speed) {
  static constexpr float kWaits[] = {1.0f, 0.55f, 0.25f};
  return kWaits[std::clamp(speed, 0, 2)];
}

float BattlePopupTime(std::int32_t speed) {
  static constexpr float kTimes[] = {0.8f, 0.5f, 0.3f};
  return kTimes[std::clamp(speed, 0, 2)];
}

// The old model is freed before the new one is built. Reset then receives the owned pointer
// itself, which is how it knows to keep it. A null battle gives the model a null RPG state as
// well.
void RpgBattleScreen::Begin(const RpgDatabase* database, RpgBattleCore* battle, const std::string& backdrop) {
  ownedModel.reset();
  ownedModel = std::make_unique<RpgUiDbModel>(database, battle != nullptr ? battle->rpgState : nullptr, battle);
  Reset(ownedModel.get(), backdrop);
}

void RpgBattleScreen::Reset(IRpgUiModel* useModel, const std::string& backdrop) {
  // A model from outside makes the one built by an earlier Begin useless, so it is freed here.
  // When Begin calls, the pointers are equal and the owned model survives.
  if (useModel != ownedModel.get()) ownedModel.reset();
  model = useModel;
  background = backdrop;
  events.clear();
  popups.clear();
  eventStarted = false;
  actor = -1;
  eventTime = 0;
  clock = 0;
  flashTime = 0;
  eventsShown = 0;
  refreshPending = false;
  message.clear();
  state = RpgBattleScreenState::Idle;
  commandReady = false;
  backRequested = false;
  party.clear();
  enemies.clear();
  // Only a screen that was never laid out gets this default size. A size set by an earlier
  // Relayout is kept from battle to battle.
  if (width < 1 || height < 1) Relayout(1280, 720);
  // Needs the model bound and the display lists emptied first. Fresh displays start with alive
  // true, so a battler that enters with 0 HP gets fade 0 at once and an enemy like that is not
  // drawn at all.
  Refresh();
  messageWindow.Open();
  statusWindow.Open();
  commandWindow.Close();
  listWindow.Close();
}

// Clearing `model` is what stops Draw, which returns at once on null. It also keeps no pointer to
// the owned model freed on the next line.
void RpgBattleScreen::End() {
  model = nullptr;
  ownedModel.reset();
  events.clear();
  popups.clear();
  eventStarted = false;
  actor = -1;
  state = RpgBattleScreenState::Idle;
  commandReady = false;
  for (UiWindow* window : {&messageWindow, &commandWindow, &listWindow, &statusWindow}) window->Close();
}

// The window sizes derive from the text size, so a known screen size is laid out again. Before the
// first layout only the size is stored.
void RpgBattleScreen::SetTextSize(std::int32_t size) {
  textSize = size > 0 ? size : 24;
  if (width > 0 && height > 0) Relayout(width, height);
}

void RpgBattleScreen::SetWindowSkin(const std::string& image, std::int32_t edge) {
  for (UiWindow* window : {&messageWindow, &commandWindow, &listWindow, &statusWindow}) window->SetSkin(image, edge);
}

float RpgBattleScreen::RowHeight() const { return static_cast<float>(textSize > 0 ? textSize : 24) * 1.5f; }

// Worked example for 1280 x 720 with text size 24: a row is 36 high. The message window is 1248 x
// 104 at (16, 16) and the status window 1248 x 140 at (16, 564). The command window is 272 x 212
// at (16, 344), and the list window fills the space to its right, 968 x 428 at (296, 128).
void RpgBattleScreen::Relayout(std::int32_t screenWidth, std::int32_t screenHeight) {
  width = screenWidth;
  height = screenHeight;
  const auto W = static_cast<float>(screenWidth);
  const auto H = static_cast<float>(screenHeight);
  const float row = RowHeight();
  messageWindow.SetUiRect(16, 16, W - 32, 2 * row + 32);
  statusWindow.SetUiRect(16, H - 16 - (3 * row + 32), W - 32, 3 * row + 32);
  // From here on the rectangles are measured from the message and status windows, so those two
  // must be set first. The two menu lists follow last, as they copy the finished rectangles of
  // their windows.
  const float cw = static_cast<float>(textSize) * 10 + 32;
  commandWindow.SetUiRect(16, statusWindow.y - 8 - (5 * row + 32), cw, 5 * row + 32);
  const float ly = messageWindow.y + messageWindow.height + 8;
  listWindow.SetUiRect(cw + 24, ly, W - 16 - (cw + 24), statusWindow.y - 8 - ly);
  commandList.Layout(commandWindow.x, commandWindow.y, commandWindow.width, commandWindow.height, textSize, true);
  choiceList.SetColumns(2);
  choiceList.Layout(listWindow.x, listWindow.y, listWindow.width, listWindow.height, textSize, true);
}

// Gives each enemy an equal slot and centres the whole row on the screen. With width 1280, text
// size 24 and three enemies, the box is 144 and the slot 168, so the row starts at 388 and the
// first box at x 400. The row's bottom edge stays 24 above the status window.
void RpgBattleScreen::EnemyRect(std::int32_t index, float* x, float* y, float* w, float* h) const {
  const auto n = static_cast<std::int32_t>(enemies.size());
  const auto W = static_cast<float>(width);
  const float s = static_cast<float>(textSize) * 6;
  float slot = s + 24;
  // A crowded row shrinks its slots to keep 32 free at either side. At width 1280 and text size
  // 24, eight enemies get slots of 152 and keep their 144 boxes; ten get 121.6 and boxes 117.6
  // wide. The height is not reduced.
  if (n > 0 && static_cast<float>(n) * slot > W - 64) slot = (W - 64) / static_cast<float>(n);
  *w = s > slot ? slot - 4 : s;
  *h = s;
  *x = static_cast<float>(index) * slot + (W - static_cast<float>(std::max(n, 1)) * slot) / 2 + (slot - *w) / 2;
  *y = statusWindow.y - 24 - s;
}

// The width is shared by at least four columns, so a small party does not stretch: 1216 usable
// units give 304 each for one to four members and 243.2 for five.
float RpgBattleScreen::ColumnWidth() const {
  return (statusWindow.width - 32) / static_cast<float>(std::max<std::size_t>(4, party.size()));
}

// The value is assigned, not summed, so with several members shaking the last one in party order
// decides. The swing stays within 8 times `shake`, and a `shake` of 0 holds the window still.
float RpgBattleScreen::ShakeOffset() const {
  float offset = 0;
  for (const RpgBattlerDisplay& member : party) {
    if (member.shakeTime > 0) offset = std::sin(90 * member.shakeTime) * 8 * shake;
  }
  return offset;
}

void RpgBattleScreen::Refresh() {
  for (std::int32_t side = 0; side < 2; ++side) {
    std::vector<RpgBattlerDisplay>& list = side == 0 ? party : enemies;
    const std::int32_t n = model != nullptr ? std::max(0, model->BattlerCount(side)) : 0;
    // Resizing keeps the entries that already exist, so their blink and shake times run on through
    // a refresh. Without a model both lists become empty.
    list.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      const RpgBattler* battler = model->Battler(side, i);
      // The entry keeps its place and its former values, so the indices of the others still match
      // the battle's.
      if (battler == nullptr) continue;
      RpgBattlerDisplay& shown = list[static_cast<std::size_t>(i)];
      shown.name = battler->name.empty() ? model->DisplayName(battler->id) : battler->name;
      shown.hp = battler->hp;
      shown.mp = battler->mp;
      shown.hpMax = battler->hpMax;
      shown.mpMax = battler->mpMax;
      // A living battler is fully visible. One that the display still held as alive but is now
      // down vanishes at once. One already shown as fallen keeps its fade, so a fade-out in
      // progress is not cut short.
      if (battler->hp > 0) {
        shown.fade = 1;
      } else if (shown.alive) {
        shown.fade = 0;
      }
      // Must follow the fade choice above, which needs the previous value.
      shown.alive = battler->hp > 0;
      shown.stateNames.clear();
      for (const RpgStateEntry& entry : battler->states) shown.stateNames.push_back(model->DisplayName(entry.id));
    }
  }
}

void RpgBattleScreen::DrawSpacedText(IRpgDrawContext* dc, UiTextCache* cache, const std::string& text,
                                     std::int32_t size, float centreX, float y, std::uint32_t colour,
                                     std::int32_t layer) {
  // Each byte moves the pen by its width less an eighth of the size, 4.5 at size 36. The first
  // pass measures with the same rule as the second draws, which keeps the text centred. As bytes
  // are drawn singly, the text has to consist of single-byte characters.
  const float tighten = static_cast<float>(size) * 0.125f;
  float total = 0;
  for (char byte : text) total += cache->TextWidth(dc, std::string_view(&byte, 1), size) - tighten;
  float x = centreX - total / 2;
  for (char byte : text) {
    x += cache->DrawText(dc, std::string_view(&byte, 1), size, x, y, colour, layer, UiTextAlign::kLeft) - tighten;
  }
}

// Layers build up from L: backdrop, enemy images at L + 1, enemy names and the message and status
// windows at L + 2, their contents at L + 3 and L + 4, the menus at L + 4 and L + 5, the numbers
// at L + 6, the flash at L + 7 and the back button on top. Content must stay above its window's
// layer.
void RpgBattleScreen::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  if (model == nullptr) return;
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  const auto ts = static_cast<float>(textSize);
  const float row = static_cast<float>(textSize >= 1 ? textSize : 24) * 1.5f;
  // Centres a text line, taken as 1.3 times the size, in its row: at size 24 that is (36 - 31.2) /
  // 2 = 2.4.
  const float g = (row - ts * 1.3f) / 2;

  const std::int32_t backdrop = background.empty() ? 0 : dc->ResolveImage(background);
  if (backdrop != 0) {
    dc->DrawImage(backdrop, 0, 0, W, H, kBattleWhite, L);
  } else {
    dc->FillRect(0, 0, W, 0.6f * H, PackRgbAlpha(0x182030u, 1.0f), L);
    dc->FillRect(0, 0.6f * H, W, 0.4f * H, PackRgbAlpha(0x101418u, 1.0f), L);
  }

  for (std::size_t k = 0; k < enemies.size(); ++k) {
    const RpgBattlerDisplay& enemy = enemies[k];
    const auto i = static_cast<std::int32_t>(k);
    // A fallen enemy is drawn until its fade reaches 0. Its slot remains in the row afterwards, so
    // the others do not move.
    if (!enemy.alive && !(enemy.fade > 0)) continue;
    // Time is cut into slices of 0.05 seconds and the odd ones are skipped: at 0.12 left the slice
    // is 2 and the enemy shows, at 0.07 it is 1 and the enemy is hidden.
    if (enemy.blinkTime > 0 && static_cast<std::int64_t>(std::floor(enemy.blinkTime / 0.05f)) % 2 == 1) continue;
    float x = 0, y = 0, w = 0, h = 0;
    EnemyRect(i, &x, &y, &w, &h);
    const float a = enemy.alive ? 1.0f : std::clamp(enemy.fade, 0.0f, 1.0f);
    const std::uint32_t tint = PackRgbAlpha(0xFFFFFFu, a);
    const std::string imageName = model->EnemyImage(i);
    const std::int32_t image = imageName.empty() ? 0 : dc->ResolveImage(imageName);
    if (image != 0) {
      dc->DrawImage(image, x, y, w, h, tint, L + 1);
    } else {
      dc->FillRect(x, y, w, h, ScaleAlpha(PackRgbAlpha(0x804040u, 0.9f), a), L + 1);
      cache->DrawText(dc, enemy.name, textSize, x + w / 2, y + h / 2 - 0.65f * ts, tint, L + 2, UiTextAlign::kCentre);
    }
    if (state == RpgBattleScreenState::TargetEnemy && i == targetCursor) {
      cache->DrawText(dc, "▼", textSize, x + w / 2, y - 1.6f * ts + 4 * std::sin(8 * clock),
                      PackRgbAlpha(0xFFE040u, 1.0f), L + 2, UiTextAlign::kCentre);
      // Under the box, but lifted clear of the party window when the row
      // sits right on it (the window is drawn over layer L + 2).
      const float name_y = std::min(y + h + 2, statusWindow.y - 2 - 1.3f * ts);
      cache->DrawText(dc, enemy.name, textSize, x + w / 2, name_y, kBattleWhite, L + 2, UiTextAlign::kCentre);
    }
  }

  messageWindow.Draw(dc, L + 2);
  // Text waits for the window to finish opening. At most two lines fit, and an empty first line
  // still takes up its row.
  if (messageWindow.IsFullyOpen() && !message.empty()) {
    const std::vector<std::string> lines = SplitUiLines(message);
    for (std::size_t k = 0; k < lines.size() && k < 2; ++k) {
      if (lines[k].empty()) continue;
      cache->DrawText(dc, lines[k], textSize, messageWindow.x + 32,
                      messageWindow.y + 16 + static_cast<float>(k) * row + g, kBattleWhite, L + 3, UiTextAlign::kLeft);
    }
  }

  const float offset = ShakeOffset();
  // Only a copy is moved. The real rectangle must stay put because EnemyRect and the text below
  // measure from it; the text adds the offset itself.
  UiWindow shaken = statusWindow;
  shaken.x += offset;
  shaken.Draw(dc, L + 2);
  const float colw = ColumnWidth();
  if (statusWindow.IsFullyOpen()) {
    const float pulse = std::sin(6 * clock) * 0.5f + 0.5f;
    for (std::size_t k = 0; k < party.size(); ++k) {
      const RpgBattlerDisplay& member = party[k];
      const auto i = static_cast<std::int32_t>(k);
      const float x = statusWindow.x + 16 + static_cast<float>(i) * colw + offset;
      const float t = statusWindow.y + 16;
      // The member choosing a command is highlighted, except while an ally is being picked: then
      // the highlight moves to the target. If member 0 heals member 2, only column 2 is lit.
      const bool asked = i == actor && state != RpgBattleScreenState::Idle && state != RpgBattleScreenState::TargetAlly;
      if (asked || (state == RpgBattleScreenState::TargetAlly && i == targetCursor)) {
        DrawMenuCursor(dc, x, t, colw - 4, statusWindow.height - 32, L + 3, pulse);
      }
      const std::uint32_t colour = member.alive ? kBattleWhite : BattleFallenColour();
      cache->DrawText(dc, member.name, textSize, x + 8, t + g, colour, L + 4, UiTextAlign::kLeft);
      cache->DrawText(dc, ResolveUiTerm(model, "hp") + " " + std::to_string(member.hp) + "/" +
                              std::to_string(member.hpMax),
                      textSize, x + 8, t + row + g, colour, L + 4, UiTextAlign::kLeft);
      cache->DrawText(dc, ResolveUiTerm(model, "mp") + " " + std::to_string(member.mp) + "/" +
                              std::to_string(member.mpMax),
                      textSize, x + 8, t + 2 * row + g, colour, L + 4, UiTextAlign::kLeft);
      // There is room for one state beside the name, so the first in the list is shown.
      if (!member.stateNames.empty()) {
        cache->DrawText(dc, member.stateNames.front(), textSize * 3 / 4, x + colw - 12, t + g, BattleFallenColour(),
                        L + 4, UiTextAlign::kRight);
      }
    }
  }

  commandWindow.Draw(dc, L + 4);
  commandList.Draw(dc, cache, commandWindow, textSize, L + 5);
  listWindow.Draw(dc, L + 4);
  choiceList.Draw(dc, cache, listWindow, textSize, L + 5);

  const float s = ts * 6;
  const std::int32_t p = textSize * 3 / 2;
  for (const RpgDamagePopup& popup : popups) {
    // A popup without a duration counts as finished, which avoids dividing by zero, and its
    // opacity below becomes 0.
    const float u = popup.duration <= 0 ? 1.0f : popup.age / popup.duration;
    float x = 0, y = 0;
    if (popup.side == 1) {
      float ex = 0, ey = 0, ew = 0, eh = 0;
      EnemyRect(popup.index, &ex, &ey, &ew, &eh);
      x = ex + ew / 2;
      y = statusWindow.y - 24 - s + 0.35f * s;
    } else {
      x = statusWindow.x + 16 + static_cast<float>(popup.index) * colw + offset + colw / 2;
      y = statusWindow.y + 16 - 0.6f * static_cast<float>(p);
    }
    // Fully opaque for the first 80 percent of its life, then fading evenly: at u = 0.9 half the
    // opacity is left.
    const float v = popup.duration <= 0 ? 0.0f : u > 0.8f ? (1 - u) / 0.2f : 1.0f;
    const float rise = 1.2f * ts;
    const float pi = std::numbers::pi_v<float>;
    float dy = 0;
    // Two hops, each half a sine wave that starts and ends at 0, so the number never jumps. At
    // text size 24 the first peaks 28.8 up at u = 0.15, the second about 10 up at u = 0.375; after
    // 0.45 the number rests.
    if (u < 0.3f) {
      dy = -std::sin(u / 0.3f * pi) * rise;
    } else if (u < 0.45f) {
      dy = -std::sin((u - 0.3f) / 0.15f * pi) * rise * 0.35f;
    }
    DrawSpacedText(dc, cache, popup.text, p, x, y + dy, ScaleAlpha(popup.color, v), L + 6);
  }

  // The opacity follows the time left: 0.5 at 0.15 seconds, 0.2 at 0.06.
  if (flashTime > 0) dc->FillRect(0, 0, W, H, PackRgbAlpha(0xFFFFFFu, flashTime / 0.15f * 0.5f), L + 7);
  if (state != RpgBattleScreenState::Idle) DrawCornerButton(dc, cache, ResolveUiTerm(model, "back"), textSize, L + 8);
}

}  // namespace torvex::rpg
