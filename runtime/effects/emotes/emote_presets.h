// The 24 built-in emote presets with their aliases, and the define
// operation that turns a name and key=value items into a stored definition.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

inline constexpr std::size_t kEmotePresetCount = 24;

struct EmotePresetRow {
  std::string_view name;
  std::uint32_t color;
  std::uint32_t edge;  ///< 0: no outline
  EmoteAnchor anchor;
  std::string_view anim;
  std::int32_t loop;
  std::int32_t timeMs;
  EmoteLayer layer;
  float dx, dy;
  float size;  ///< 0: the preset leaves the size as it is
};

/// The canonical preset name of a preset name or alias (trimmed, A-Z
/// lowered), or empty.
std::string NormalizePresetName(std::string_view text);
/// Exact, case-sensitive match against the 24 names; null when none.
const EmotePresetRow* FindPresetRow(std::string_view canonical);
/// Overwrites the preset's fields of a definition; unknown names change nothing.
void ApplyEmotePreset(std::string_view name, EmoteDef* def);
/// The 24 names in table order.
std::vector<std::string> ListPresetNames();
/// The same list, built once.
const std::vector<std::string>& PresetNames();
/// Creates or replaces the named definition; on failure the store is
/// unchanged and `error` holds the message.
bool DefineEmote(EmoteDefStore* store, std::string_view name, const std::vector<std::string>& items,
                 std::string* error);

}  // namespace torvex::emote
