/*
 * Builds and draws three information windows of the battle screen: an attack or heal forecast at
 * the top centre, unit details at the bottom left and terrain details at the bottom right. Show
 * stores the data and opens the window. The forecast keeps finished rows that are rebuilt whenever
 * its numbers change, while the other two compose their lines anew in Draw. Draw sizes the window
 * from its row count and adds the content only once the window is fully open, so a window in
 * motion appears as a bare frame.
 */
#include "runtime/genres/tactics/tactics_panels.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {
namespace {

constexpr std::uint32_t kPanelLabelColour = 0xFFFFD080u;
constexpr std::uint32_t kPanelWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kPanelActorNameColour = 0xFFFFC8A0u;
constexpr std::uint32_t kPanelEnemyNameColour = 0xFFA0A0FFu;
constexpr std::uint32_t kPanelDoneColour = 0x80B0B0B0u;

std::string PanelArrow(std::int32_t before, std::int32_t after) {
  return std::to_string(before) + " → " + std::to_string(after);
}

// Zero counts as positive and reads "+0".
std::string PanelSigned(std::int32_t n) { return n >= 0 ? "+" + std::to_string(n) : std::to_string(n); }

/// The top of a text line of row i in a panel whose rows start 16 below y.
float PanelLineY(float y, std::int32_t i, float s) {
  // Rows are 1.5 text sizes apart and a line is taken as 1.3 high, centred in its row. At size 20,
  // row 2 starts at y + 16 + 60 + 2.
  const float g = 1.5f * s;
  return y + 16 + static_cast<float>(i) * g + (g - 1.3f * s) / 2;
}

}  // namespace

// Clamps to 0..1 and rounds halves up: 0.375 gives "38%", 1.7 gives "100%".
std::string TacticsPercentText(double share) {
  const double p = std::floor(std::min(std::max(share, 0.0), 1.0) * 100.0 + 0.5);
  return std::to_string(static_cast<std::int32_t>(p)) + "%";
}

// Starts a fresh attack forecast. It resets the heal, area and friendly-target settings, so
// SetHeal, SetAreaCount and a change of friendly_target must come after it or they are lost.
void TacticsPreviewPanel::Show(const std::string& actor, const std::string& target, const TacticsAttackPreview& numbers,
                               std::int32_t actor_hp_now, std::int32_t actor_hp_limit, std::int32_t target_hp_now,
                               std::int32_t target_hp_limit) {
  actor_name = actor;
  target_name = target;
  preview = numbers;
  actor_hp = actor_hp_now;
  actor_hp_max = actor_hp_limit;
  target_hp = target_hp_now;
  target_hp_max = target_hp_limit;
  friendly_target = false;
  heal = -1;
  self_heal = false;
  area_count = 0;
  shown = true;
  window.Open();
  RebuildRows();
}

// Switches the forecast to the heal layout. The amount is clamped to 0 because a negative value is
// what marks an attack, so a heal of 0 still shows as a heal.
void TacticsPreviewPanel::SetHeal(std::int32_t amount, bool self) {
  heal = std::max(amount, 0);
  self_heal = self;
  RebuildRows();
}

void TacticsPreviewPanel::SetAreaCount(std::int32_t count) {
  area_count = std::max(count, 0);
  RebuildRows();
}

// Regenerates all rows from the stored fields, so it can run after any setter. The names must stay
// in row 0, since Draw colours that row differently.
void TacticsPreviewPanel::RebuildRows() {
  const auto text = [this](std::string_view key) { return TacticsUiText(key, model); };
  const std::string none = text("tac_preview_none");
  const auto area_row = [&] {
    // A single target needs no count, so the row appears from two upwards.
    if (area_count > 1) {
      rows.push_back(
          {text("tac_preview_area"), "", FormatTerm(text("tac_preview_area_count"), "", "", area_count, "")});
    }
  };
  rows.clear();
  rows.push_back({"", actor_name, target_name});
  // A negative value on either side means the hit points are unknown, and the whole row is left
  // out.
  const bool hp_known = actor_hp >= 0 && target_hp >= 0;
  if (heal < 0) {
    if (hp_known) {
      // An invalid preview deals nothing, so the row shows both values unchanged, such as "30 →
      // 30".
      const std::int32_t dealt = preview.valid ? preview.damage : 0;
      std::int32_t actor_after = preview.valid && preview.counter ? actor_hp - preview.counter_damage : actor_hp;
      // Results below 1 are shown as 0: 12 hit points against a counter of 20 read "12 → 0".
      if (actor_after < 1) actor_after = 0;
      std::int32_t target_after = target_hp - dealt;
      if (target_after < 1) target_after = 0;
      rows.push_back({text("tac_preview_hp"), PanelArrow(actor_hp, actor_after), PanelArrow(target_hp, target_after)});
    }
    if (preview.valid) {
      rows.push_back({text("tac_preview_damage"), std::to_string(preview.damage),
                      preview.counter ? std::to_string(preview.counter_damage) : none});
      rows.push_back({text("tac_preview_hit"), TacticsPercentText(preview.hit),
                      preview.counter ? TacticsPercentText(preview.counter_hit) : none});
      rows.push_back({text("tac_preview_crit"), TacticsPercentText(preview.crit), none});
      if (preview.kill) rows.push_back({"", "", text("tac_preview_kill")});
      area_row();
    } else {
      // Without a valid attack a single row of placeholders replaces damage, hit and critical, and
      // the area row is dropped.
      rows.push_back({text("tac_preview_hit"), none, none});
    }
    return;
  }
  if (hp_known) {
    std::int32_t healed = target_hp + heal;
    // The cap applies only when a maximum is known: 25 plus 10 with a maximum of 30 shows 30, but
    // with a maximum of 0 it shows 35.
    if (target_hp_max >= 1 && healed >= target_hp_max) healed = target_hp_max;
    // When the actor heals itself both columns describe the same unit, so both end at the healed
    // value.
    rows.push_back(
        {text("tac_preview_hp"), PanelArrow(actor_hp, self_heal ? healed : actor_hp), PanelArrow(target_hp, healed)});
  }
  rows.push_back({text("tac_preview_heal"), none, PanelSigned(heal)});
  area_row();
}

void TacticsPreviewPanel::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  if (window.Openness() <= 0) return;
  text_size = TacticsTextSize(size);
  const auto s = static_cast<float>(text_size);
  const float w = 18 * s + 32;
  // Width depends on the text size alone, height on the rows: at size 20 with 5 rows the window is
  // 392 by 182.
  window.SetUiRect((static_cast<float>(dc->Width()) - w) / 2, 16, w, static_cast<float>(rows.size()) * 1.5f * s + 32);
  window.Draw(dc, layer);
  if (!window.IsFullyOpen()) return;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TacticsPreviewRow& row = rows[i];
    const float y = PanelLineY(window.y, static_cast<std::int32_t>(i), s);
    const bool names = i == 0;
    if (!row.label.empty()) {
      cache->DrawText(dc, row.label, text_size, window.x + 16, y, kPanelLabelColour, layer + 1, UiTextAlign::kLeft);
    }
    if (!row.left.empty()) {
      cache->DrawText(dc, row.left, text_size, window.x + 0.48f * w, y, names ? kPanelActorNameColour : kPanelWhite,
                      layer + 1, UiTextAlign::kCentre);
    }
    if (!row.right.empty()) {
      const std::uint32_t colour =
          !names ? kPanelWhite : (friendly_target ? kPanelActorNameColour : kPanelEnemyNameColour);
      cache->DrawText(dc, row.right, text_size, window.x + 0.8f * w, y, colour, layer + 1, UiTextAlign::kCentre);
    }
  }
}

void TacticsUnitPanel::Show(const TacticsUnitInfo& unit) {
  info = unit;
  shown = true;
  window.Open();
}

// The data is kept, because Draw goes on sizing the window from it until the window has closed.
void TacticsUnitPanel::Hide() {
  shown = false;
  window.Close();
}

// The hit points must stay the third line: Draw places the gauge at that row by a fixed offset.
// Optional lines therefore come after it.
std::vector<std::string> TacticsUnitPanel::Lines() const {
  const auto text = [this](std::string_view key) { return TacticsUiText(key, model); };
  std::vector<std::string> lines;
  lines.push_back(info.class_name.empty() ? info.name : info.name + "  " + info.class_name);
  lines.push_back(text("lv") + " " + std::to_string(info.level) + "  " + text(TacticsSideKey(info.side)));
  lines.push_back(text("hp") + " " + std::to_string(info.hp) + "/" + std::to_string(info.hp_max));
  if (info.mp_max >= 1) lines.push_back(text("mp") + " " + std::to_string(info.mp) + "/" + std::to_string(info.mp_max));
  std::string move = text("tac_move") + " " + std::to_string(info.move);
  if (info.done) move += "  " + text("tac_done");
  lines.push_back(std::move(move));
  if (!info.states.empty()) {
    std::string joined;
    for (const std::string& state : info.states) {
      if (!joined.empty()) joined += ' ';
      joined += state;
    }
    lines.push_back(std::move(joined));
  }
  return lines;
}

void TacticsUnitPanel::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  if (window.Openness() <= 0) return;
  text_size = TacticsTextSize(size);
  const auto s = static_cast<float>(text_size);
  const float g = 1.5f * s;
  const std::vector<std::string> lines = Lines();
  const float w = 13 * s + 32;
  const float h = static_cast<float>(lines.size()) * g + 32;
  // The bottom edge is fixed 16 above the screen's, so extra lines make the panel grow upwards.
  window.SetUiRect(16, static_cast<float>(dc->Height()) - 16 - h, w, h);
  window.Draw(dc, layer);
  if (!window.IsFullyOpen()) return;
  const float x = window.x, y = window.y;
  const std::uint32_t stripe = info.side == 1 ? 0xFF4848E0u : info.side == 2 ? 0xFF60C048u : 0xFFE08048u;
  dc->FillRect(x + 4, y + 16, 4, h - 32, stripe, layer + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A unit that is done has its lines dimmed, except the name line.
    const std::uint32_t colour = i == 0 ? kPanelLabelColour : info.done ? kPanelDoneColour : kPanelWhite;
    cache->DrawText(dc, lines[i], text_size, x + 24, PanelLineY(y, static_cast<std::int32_t>(i), s), colour, layer + 1,
                    UiTextAlign::kLeft);
  }
  // Two rows down, on the hit point line, against the right padding. At size 20 the gauge is 100
  // wide and starts 86.5 below the window's top.
  const float gauge_x = x + w - 16 - 5 * s, gauge_y = y + 16 + 2 * g + 0.35f * g;
  dc->FillRect(gauge_x, gauge_y, 5 * s, 0.3f * g, 0xD9181010u, layer + 1);
  // The test also prevents a division by zero. The share is capped at 1 so that hit points above
  // the maximum cannot overrun the trough; 15 of 30 at size 20 fills 49 of the inner 98.
  if (info.hp_max > 0 && info.hp > 0) {
    const float share = std::min(1.0f, static_cast<float>(info.hp) / static_cast<float>(info.hp_max));
    dc->FillRect(gauge_x + 1, gauge_y + 1, (5 * s - 2) * share, 0.3f * g - 2, 0xFF70E060u, layer + 2);
  }
  if (!info.portrait.empty()) {
    const std::int32_t image = dc->ResolveImage(info.portrait);
    // The square is 3 text sizes high, exactly two rows, so it ends above the gauge's row. An id
    // of 0 leaves the space blank.
    if (image != 0) dc->DrawImage(image, x + w - 16 - 3 * s, y + 16, 3 * s, 3 * s, kPanelWhite, layer + 1);
  }
}

void TacticsTerrainPanel::Show(const TacticsTerrainInfo& terrain) {
  info = terrain;
  shown = true;
  window.Open();
}

void TacticsTerrainPanel::Hide() {
  shown = false;
  window.Close();
}

std::vector<std::string> TacticsTerrainPanel::Lines() const {
  const auto text = [this](std::string_view key) { return TacticsUiText(key, model); };
  std::vector<std::string> lines;
  lines.push_back(info.name);
  lines.push_back(text("tac_def") + " " + PanelSigned(info.def) + "  " + text("tac_avo") + " " + PanelSigned(info.avo) +
                  "%");
  // A cost of 0 means the cell cannot be entered, as in the movement grid. A negative cost adds no
  // line at all.
  if (info.cost > 0) {
    lines.push_back(text("tac_cost") + " " + std::to_string(info.cost));
  } else if (info.cost == 0) {
    lines.push_back(text("tac_impassable"));
  }
  if (info.heal != 0) lines.push_back(text("tac_heal") + " " + PanelSigned(info.heal) + "%");
  return lines;
}

void TacticsTerrainPanel::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  if (window.Openness() <= 0) return;
  text_size = TacticsTextSize(size);
  const auto s = static_cast<float>(text_size);
  const std::vector<std::string> lines = Lines();
  const float w = 9 * s + 32;
  const float h = static_cast<float>(lines.size()) * 1.5f * s + 32;
  // Raises the panel by two text sizes plus 8, which is 48 at size 20, leaving that strip free at
  // the bottom right.
  const float lift = lifted ? 2 * s + 8 : 0;
  // Anchored at the bottom right with a margin of 16, so it too grows upwards with its lines.
  window.SetUiRect(static_cast<float>(dc->Width()) - 16 - w, static_cast<float>(dc->Height()) - 16 - h - lift, w, h);
  window.Draw(dc, layer);
  if (!window.IsFullyOpen()) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cache->DrawText(dc, lines[i], text_size, window.x + 16, PanelLineY(window.y, static_cast<std::int32_t>(i), s),
                    i == 0 ? kPanelLabelColour : kPanelWhite, layer + 1, UiTextAlign::kLeft);
  }
}

}  // namespace torvex::tac
