/*
 * Runs the emote commands: EmoteCommand picks a handler by name, and the handler turns the
 * argument texts into a request to the emote registry or the definition store. Showing and
 * clearing work on the registry's list and are followed by a sprite rebuild, while definitions and
 * anchors go to the store without one. A handler that refuses its arguments writes the reason to
 * `message` and returns false.
 */
#include "runtime/effects/emotes/emote_commands.h"

#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_show.h"
#include "runtime/effects/emotes/emote_text.h"
#include "runtime/text/message_window_services.h"

namespace torvex::emote {
namespace {

constexpr const char* kAnchorUsage = "emote_anchor requires folder x y w h";

// Parsing finishes before the registry is involved, so a bad argument shows nothing. After that,
// both the result and the answer text come from ShowEmote.
bool ShowCommand(const std::vector<std::string>& args, std::string* message) {
  EmoteShowArgs request;
  std::string error;
  if (!ParseEmoteShowArgs(args, &request, &error)) {
    *message = "emote: " + error;
    return false;
  }
  const bool skipping = IsSceneFastForward() || GetSkipMode();
  // The emote clock stands still during a hit-stop, so delays and lives
  // do not run out while the screen is frozen.
  return ShowEmote(EmoteRegistry::Instance(), request, battle::GetFreezeAwareClockMs(), skipping, false, message);
}

// emote_clear [all] [chara=NAME] [id=ID | ID]: a later filter of a kind
// replaces an earlier one; the prefixes ignore case, the values keep it.
bool ClearCommand(const std::vector<std::string>& args, std::string* message) {
  std::string id_filter;
  std::string chara_filter;
  for (const std::string& arg : args) {
    const std::string text = TrimAscii(arg);
    const std::string lower = AsciiToLower(text);
    if (lower.empty() || lower == "all") continue;
    if (lower.starts_with("chara=")) {
      // The prefix is tested on the lower-cased copy but the value is cut from `text`, which keeps
      // its case. The offset 6 is the length of "chara=", as 3 is that of "id=".
      chara_filter = text.substr(6);
    } else if (lower.starts_with("id=")) {
      id_filter = text.substr(3);
    } else {
      id_filter = text;
    }
  }
  EmoteRegistry& registry = EmoteRegistry::Instance();
  std::int32_t removed = 0;
  // "all" sets no filter, so "all id=7" still removes by id only. The whole list is cleared when
  // neither filter holds a text; with both set, RemoveMatching receives both.
  if (!id_filter.empty() || !chara_filter.empty()) {
    removed = registry.RemoveMatching(id_filter, chara_filter);
  } else {
    // The count must be taken before Clear empties the list.
    removed = static_cast<std::int32_t>(registry.shown.size());
    registry.Clear();
  }
  *message = "emote_clear ok (" + std::to_string(removed) + ")";
  return true;
}

bool DefineCommand(const std::vector<std::string>& args, std::string* message) {
  if (args.empty()) {
    *message = "emote_def requires a name";
    return false;
  }
  // The first text is the name and the rest are the definition's items; the empty check above
  // keeps begin() + 1 valid.
  const std::vector<std::string> items(args.begin() + 1, args.end());
  std::string error;
  if (!DefineEmote(&EmoteDefStore::Instance(), args[0], items, &error)) {
    *message = "emote_def: " + error;
    return false;
  }
  *message = "emote_def ok: " + args[0];
  return true;
}

bool AnchorCommand(const std::vector<std::string>& args, std::string* message) {
  // Success implies at least five texts, which makes args[0] below valid. It means the texts were
  // readable; the store may still ignore the rectangle, for example for an overlong key.
  if (!SetAnchorRectFromTexts(&EmoteDefStore::Instance(), args)) {
    *message = kAnchorUsage;
    return false;
  }
  *message = "emote_anchor ok: " + args[0];
  return true;
}

}  // namespace

bool SetAnchorRectFromTexts(EmoteDefStore* store, const std::vector<std::string>& texts) {
  if (texts.size() < 5) return false;
  std::int32_t values[4] = {};
  // All four numbers are read before the store is touched, so an unreadable last one leaves the
  // old rectangle in place. "mia 10.9 -3.7 200 300" stores 10, -3, 200, 300; texts after the fifth
  // are ignored.
  for (std::size_t i = 0; i < 4; ++i) {
    double number = 0;
    if (!ParseEmoteNumber(texts[i + 1], &number)) return false;
    values[i] = battle::FxTruncToInt(number);
  }
  store->SetAnchorRect(texts[0], values[0], values[1], values[2], values[3]);
  return true;
}

bool IsEmoteCommand(std::string_view name) {
  return name == "emote" || name == "emote_clear" || name == "emote_def" || name == "emote_anchor";
}

bool EmoteCommand(std::string_view name, const std::vector<std::string>& args, std::string* message) {
  // The frame upkeep recomposes only while emotes are shown, so a change of
  // the shown list asks for the rebuild itself (the last one cleared too).
  if (name == "emote" || name == "emote_clear") {
    const bool ok = name == "emote" ? ShowCommand(args, message) : ClearCommand(args, message);
    // Must follow the command so that the rebuild sees the changed list. It also runs after a
    // refused command.
    RebuildSystemUiSprites();
    return ok;
  }
  if (name == "emote_def") return DefineCommand(args, message);
  if (name == "emote_anchor") return AnchorCommand(args, message);
  *message = "unknown emote command: " + std::string(name);
  return false;
}

}  // namespace torvex::emote
