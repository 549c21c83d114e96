/*
 * Plays battle events as timed lines in a window and shows banners for phases and results.
 * AddEvents queues events, and Update takes them one by one into the current line, filing each in
 * the history as it appears. A running banner holds the queue back until its time is up. Flush
 * files whatever is still queued and clears the display at once, while Draw renders the state the
 * other methods left.
 */
#include "runtime/genres/tactics/tactics_battle_log.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {
namespace {

// Indexed by speed, so a higher speed means a shorter line.
constexpr std::array<float, 3> kLogLineSeconds = {0.9f, 0.55f, 0.3f};
constexpr float kLogBandFade = 0.15f;

/// The key of a log line by event kind; empty for a message or an unknown kind.
std::string_view LogLineKey(const TacticsCombatEvent& event) {
  switch (event.kind) {
    case kTacEventAttack:
      // The plain attack is recognised by an empty text or the word "attack"; other texts are
      // reported as a skill.
      return event.text.empty() || event.text == "attack" ? "tac_log_attack" : "tac_log_skill";
    case kTacEventMiss:
      return "tac_log_miss";
    case kTacEventDamage:
      return "tac_log_damage";
    case kTacEventCritical:
      return "tac_log_critical";
    case kTacEventHeal:
      return "tac_log_heal";
    case kTacEventCounter:
      return "tac_log_counter";
    case kTacEventDown:
      return "tac_log_down";
    case kTacEventExp:
      return "tac_log_exp";
    case kTacEventLevelUp:
      return "tac_log_levelup";
    case kTacEventLearn:
      return "tac_log_learn";
    // Value 0: a state that a used item took away.
    case kTacEventState:
      return event.value == 0 ? "tac_log_state_clear" : "tac_log_state";
    case kTacEventItem:
      return "tac_log_item";
    default:
      return {};
  }
}

}  // namespace

float TacticsBattleLog::LineSeconds() const {
  // Speeds outside 0 to 2 take the nearest entry, which keeps the index inside the table.
  return kLogLineSeconds[static_cast<std::size_t>(std::clamp(speed, 0, 2))];
}

void TacticsBattleLog::AddEvents(const std::vector<TacticsCombatEvent>& events) {
  pending.insert(pending.end(), events.begin(), events.end());
}

std::string TacticsBattleLog::Mapped(const std::string& text) const {
  if (text.empty() || !name_mapper) return text;
  std::string mapped = name_mapper(text);
  // A name the mapper does not know, returned as empty, is shown as it was given.
  return mapped.empty() ? text : mapped;
}

std::string TacticsBattleLog::LineText(const TacticsCombatEvent& event) const {
  if (event.kind == kTacEventMessage) return Mapped(event.text);
  const std::string_view key = LogLineKey(event);
  // An unknown kind gives an empty text, which Draw leaves out although the line still runs its
  // time.
  if (key.empty()) return {};
  return FormatTerm(TacticsUiText(key, model), Mapped(event.actor), Mapped(event.target), event.value,
                    Mapped(event.text));
}

void TacticsBattleLog::ShowNextLine() {
  // The queue must not be empty here, which Update checks. The event is copied before the erase
  // destroys it.
  current = pending.front();
  pending.erase(pending.begin());
  line_text = LineText(current);
  float seconds = LineSeconds();
  // At speed 1 a critical hit or counter lasts 0.55 * 0.6 = 0.33 seconds, and a message 0.825.
  if (current.kind == kTacEventCritical || current.kind == kTacEventCounter) seconds *= 0.6f;
  if (current.kind == kTacEventMessage) seconds *= 1.5f;
  line_time = seconds;
  line_showing = true;
  KeepHistory({current});
  ++shown_count;
  window.Open();
}

void TacticsBattleLog::KeepHistory(const std::vector<TacticsCombatEvent>& shown) {
  // A long session of battles holds only the newest events.
  std::vector<TacticsCombatEvent>& kept = history.entries;
  kept.insert(kept.end(), shown.begin(), shown.end());
  // The size test keeps the subtraction from reaching before the first entry.
  if (kept.size() > kMaxHistory) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kMaxHistory));
}

void TacticsBattleLog::Update(const UiInputState& input, float dt) {
  // Written as a negation so that NaN becomes 0 along with negative steps.
  if (!(dt > 0)) dt = 0;
  const bool skip = (input.triggers & kUiNavConfirm) != 0 || input.pointerPressed != 0;
  window.Animate(dt);
  if (banner_time > 0) {
    // Skipping cuts the banner to its closing fade instead of removing it; min keeps a later press
    // from lengthening it.
    if (skip) banner_time = std::min(banner_time, kLogBandFade);
    banner_time = std::max(0.0f, banner_time - dt);
    // Returning here also keeps the press that shortened the banner from skipping a line.
    return;
  }
  if (line_showing) {
    bool ends = skip;
    if (!skip) {
      line_time -= dt;
      ends = line_time <= 0;
    }
    if (ends) {
      line_showing = false;
      line_text.clear();
    }
  }
  // The next line starts in the same update that ended the last, before the close test, so the
  // window stays open while events are queued.
  if (!line_showing && !pending.empty()) ShowNextLine();
  if (!line_showing && pending.empty()) window.Close();
}

void TacticsBattleLog::Flush() {
  banner_time = 0;
  // Only queued events are added, since ShowNextLine already counted the current one. Count and
  // history must both be taken before the queue is cleared.
  shown_count += static_cast<std::int32_t>(pending.size());
  KeepHistory(pending);
  pending.clear();
  line_showing = false;
  line_text.clear();
  window.Close();
}

void TacticsBattleLog::ShowPhase(std::int32_t turn, std::int32_t side, float seconds) {
  // Any side other than 1 or 2 is announced as the player's.
  const std::string_view phase = side == 1 ? "tac_phase_enemy" : side == 2 ? "tac_phase_ally" : "tac_phase_player";
  banner_text = FormatTerm(TacticsUiText("tac_turn", model), "", "", turn, "") + "  " + TacticsUiText(phase, model);
  banner_kind = kTacBannerPhase;
  banner_side = side;
  // Duration and remaining time start equal; Draw derives the elapsed time from their difference.
  banner_duration = banner_time = seconds > 0 ? seconds : 1.0f;
}

void TacticsBattleLog::ShowResult(bool won, const std::string& text, float seconds) {
  banner_text = !text.empty() ? text : TacticsUiText(won ? "tac_win" : "tac_lose", model);
  banner_kind = won ? kTacBannerWin : kTacBannerLose;
  banner_duration = banner_time = seconds > 0 ? seconds : 2.0f;
}

bool TacticsBattleLog::IsIdle() const { return banner_time <= 0 && pending.empty() && !line_showing; }

void TacticsBattleLog::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  text_size = TacticsTextSize(size);
  const auto s = static_cast<float>(text_size);
  const auto w = static_cast<float>(dc->Width()), h = static_cast<float>(dc->Height());
  if (banner_time > 0 && !banner_text.empty()) {
    const float elapsed = banner_duration - banner_time;
    float fade = 1.0f;
    // The band fades in over its first 0.15 seconds and out over its last: 0.06 seconds in, the
    // factor is 0.06 / 0.15 = 0.4.
    if (elapsed < kLogBandFade) fade = std::min(fade, elapsed / kLogBandFade);
    if (banner_time < kLogBandFade) fade = std::min(fade, banner_time / kLogBandFade);
    fade = std::clamp(fade, 0.0f, 1.0f);
    // The banner's letters are one and a half times the text size: size 20 gives 30, and a band 72
    // high.
    const std::int32_t r = (3 * text_size) / 2;
    const float t = 2.4f * static_cast<float>(r);
    const float top = 0.42f * h - t / 2;
    std::uint32_t colour = 0xBF2090C0u;
    if (banner_kind == kTacBannerLose) {
      colour = PackRgbAlpha(0x501818u, 0.8f);
    } else if (banner_kind != kTacBannerWin) {
      colour = PackRgbAlpha(banner_side == 1 ? 0x802020u : banner_side == 2 ? 0x207030u : 0x203080u, 0.7f);
    }
    dc->FillRect(0, top, w, t, ScaleAlpha(colour, fade), layer);
    // Adding 0.5 rounds to the nearest step; the result becomes the top byte over white.
    const auto alpha = static_cast<std::uint32_t>(fade * 255.0f + 0.5f);
    cache->DrawText(dc, banner_text, r, w / 2, top + (t - 1.3f * static_cast<float>(r)) / 2, alpha << 24 | 0xFFFFFFu,
                    layer + 1, UiTextAlign::kCentre);
  }
  if (window.Openness() > 0) {
    window.SetUiRect(0.2f * w, 2 * s + 24, 0.6f * w, 1.5f * s + 32);
    window.Draw(dc, layer);
    // The text waits until the window is fully open, so it never shows over a half-opened frame.
    if (window.IsFullyOpen() && !line_text.empty()) {
      cache->DrawText(dc, line_text, text_size, w / 2, window.y + 16 + (1.5f * s - 1.3f * s) / 2, 0xFFFFFFFFu,
                      layer + 1, UiTextAlign::kCentre);
    }
  }
}

}  // namespace torvex::tac
