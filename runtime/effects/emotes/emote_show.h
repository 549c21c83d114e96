// Showing an emote: the one argument syntax every show path reads (name,
// words and key=value pairs), the lookup of a name among the author's
// definitions and the built-in presets, and the show operation that turns a
// request into a shown emote. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

struct EmoteShowArgs {
  std::string name;    ///< trimmed, lower-cased
  std::string id;      ///< empty: numbered by the show
  std::string target;  ///< face window, cutin:N, character layer or name
  bool hasX = false, hasY = false;
  float x = 640, y = 360;
  std::int32_t delayMs = 0;
  bool silent = false;
  bool fromText = false;
  std::vector<std::string> overrides;  ///< lower-case key "=" value
  std::vector<std::string> rawArgs;    ///< what a saved emote is shown again with
};

/// Reads the argument texts (name first); on false `error` holds the
/// message and the request is partly filled.
bool ParseEmoteShowArgs(const std::vector<std::string>& args, EmoteShowArgs* out, std::string* error);
/// The author's definition of the name (or of its preset name), else the
/// built-in preset; false when the name is neither.
bool ResolveEmoteDef(const EmoteDefStore& store, std::string_view name, EmoteDef* def);
bool HasEmoteDef(const EmoteDefStore& store, std::string_view name);
/// The author definitions' names in byte order.
std::vector<std::string> ListEmoteDefNames(const EmoteDefStore& store);

/// Shows the request at `nowMs` (the freeze-aware clock). While skipping an
/// emote with a life is left out; a restored one counts as started long
/// ago. True when shown or left out by the skip; `message` is always set.
bool ShowEmote(EmoteRegistry& registry, const EmoteShowArgs& args, double nowMs, bool skipping, bool restoring,
               std::string* message);

}  // namespace torvex::emote
