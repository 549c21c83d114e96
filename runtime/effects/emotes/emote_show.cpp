/*
 * Turns argument texts into shown emotes in two stages. ParseEmoteShowArgs checks the texts and
 * fills an EmoteShowArgs without touching the registry; ShowEmote then resolves the name, applies
 * the overrides to its own copy of the definition, sets the target and obtains a model or a
 * picture. The instance joins the registry's shown list only as the last step, so a refused
 * request leaves the emotes already on screen in place. The registry also keeps the model-load
 * answers and the counter for automatic ids, which later requests share.
 */
#include "runtime/effects/emotes/emote_show.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {

namespace {

constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxTargetBytes = 128;
constexpr std::size_t kMaxArgBytes = 300;
constexpr std::size_t kMaxArgs = 40;  // the name and 39 more
// Milliseconds by which ShowEmote moves the start of a restored emote into the past: at nowMs 5000
// startAtMs becomes -95000, whatever delay the request held.
constexpr double kRestoredAgeMs = 100000.0;

// Not-a-number goes to the lower bound.
double ClampLow(double value, double lo, double hi) { return !(value >= lo) ? lo : std::min(value, hi); }

const char* KindName(EmoteSourceKind kind) {
  switch (kind) {
    case EmoteSourceKind::Image: return "image";
    case EmoteSourceKind::Anime: return "anime";
    case EmoteSourceKind::Motion: return "motion";
    case EmoteSourceKind::Shape: break;
  }
  return "shape";
}

// The model-load answers are kept per model, so a model that failed is not
// tried again.
bool LoadModelOnce(EmoteRegistry& registry, bool is_anime, const EmoteDef& def) {
  const std::string key = (is_anime ? "anime:" : "motion:") + def.model;
  if (auto it = registry.modelCache.find(key); it != registry.modelCache.end()) return it->second;
  // Without a host nothing was tried, so no answer is stored and a later call with a host can
  // still load the model.
  if (registry.host == nullptr) return false;
  const bool loaded = registry.host->LoadModel(is_anime, def.model, def.path);
  registry.modelCache[key] = loaded;
  return loaded;
}

// One flag per library for the whole process, so the missing layer function is logged at the first
// affected emote and not at each show.
bool g_anime_layer_warned = false;
bool g_motion_layer_warned = false;

// Binds a model emote to a new model instance, or turns it into the
// fallback shape. False (with the message) when neither works.
bool BindModelOrFallback(EmoteRegistry& registry, EmoteInstance* e, std::string* suffix, std::string* message) {
  const bool is_anime = e->sourceKind == EmoteSourceKind::Anime;
  const std::string library = is_anime ? "velanime" : "velmotion";
  EmoteDef& def = e->def;
  EmoteHost* host = registry.host;
  // A failed load and an instance id of 0 or less both fall through to the shape below. The load
  // answer is cached, but a new instance is asked for at each show.
  if (LoadModelOnce(registry, is_anime, def) && host != nullptr) {
    const std::int32_t id = host->CreateModelInstance(is_anime, def.model);
    if (id > 0) {
      host->SetModelTransform(is_anime, id, 0, 0, 1.0f, 0, false);
      e->renderLayerApplied = host->SetModelRenderLayer(is_anime, id, def.layer);
      bool& warned = is_anime ? g_anime_layer_warned : g_motion_layer_warned;
      if (!e->renderLayerApplied && !warned) {
        warned = true;
        host->Log("[漫符] " + library +
                  " に段の関数が無い（古い DLL）ので、モデルの漫符は Anime.setLayer・Motion.setLayer の段にまとめて描く");
      }
      if (!def.motion.empty()) host->PlayModelMotion(is_anime, id, def.motion);
      e->modelInstance = id;
      return true;
    }
  }
  // The first non-empty choice wins: the definition's fallback, then its shape, then the preset
  // its own name stands for. An emote with none of these cannot be shown.
  const std::string fallback = !def.fallback.empty() ? def.fallback : !def.shape.empty() ? def.shape
                                                                                        : NormalizePresetName(def.name);
  if (fallback.empty()) {
    *message = "emote: " + library + " not available and no fallback: " + def.name;
    return false;
  }
  if (host != nullptr) host->Log("[漫符] " + def.name + ": " + library + " のモデルを使えないので shape:" + fallback + " で出す");
  suffix->append(" (" + library + " unavailable -> shape:" + fallback + ")");
  e->sourceKind = EmoteSourceKind::Shape;
  def.shape = fallback;
  // The fallback draws in the preset's colours unless the definition chose its own.
  if (def.color == 0) {
    // A colour of 0 means none was chosen. The edge is handled apart, so an edge the definition
    // set survives while the fill comes from the preset.
    EmoteDef preset;
    ApplyEmotePreset(fallback, &preset);
    def.color = preset.color;
    if (!def.hasEdge) {
      def.edge = preset.edge;
      def.hasEdge = true;
    }
  }
  return true;
}

// Fills the target of the instance; false (with the message) for a bad
// cut-in number or character layer.
bool ApplyTarget(const EmoteShowArgs& args, EmoteInstance* e, std::string* message) {
  e->targetName = args.target;
  const std::string lower = AsciiToLower(args.target);
  double number = 0;
  if (lower == "face" || lower == "facewindow" || lower == "face_window") {
    e->targetKind = EmoteTargetKind::FaceWindow;
  } else if (lower.rfind("cutin:", 0) == 0 && ParseEmoteNumber(std::string_view(lower).substr(6), &number)) {
    // The cast below truncates, so cutin:8.9 is cut-in 8, while cutin:0.5 is refused. A text such
    // as cutin:abc does not parse as a number and is looked up as a character name instead.
    if (number < 1 || number >= 9) {
      *message = "emote: bad cutin number";
      return false;
    }
    e->targetKind = EmoteTargetKind::Cutin;
    e->cutinNumber = static_cast<std::int32_t>(number);
  } else {
    e->targetKind = EmoteTargetKind::Chara;
    if (ParseEmoteNumber(lower, &number)) {
      if (number <= -1 || number >= kCharaRectSlots) {  // truncated, so -0.5 is 0
        *message = "emote: bad chara layer";
        return false;
      }
      e->charaSlot = static_cast<std::int32_t>(number);
    } else {
      e->charaSlot = CharaRectTable::Instance().FindSlotByName(args.target);
    }
  }
  // With a target, x and y are offsets from its anchor point.
  if (!args.hasX) e->x = 0;
  if (!args.hasY) e->y = 0;
  return true;
}

}  // namespace

bool ParseEmoteShowArgs(const std::vector<std::string>& args, EmoteShowArgs* out, std::string* error) {
  if (args.empty() || TrimAscii(args[0]).empty()) {
    *error = "emote requires a name";
    return false;
  }
  *out = EmoteShowArgs{};
  out->name = AsciiToLower(TrimAscii(args[0]));
  if (out->name.size() > kMaxNameBytes) {
    *error = "name too long";
    return false;
  }
  // Texts beyond the first 40, name included, are ignored without an error; empty ones are skipped
  // but still use up a place.
  const std::size_t end = std::min(args.size(), kMaxArgs);
  for (std::size_t i = 1; i < end; ++i) {
    const std::string text = TrimAscii(args[i]);
    if (text.empty()) continue;
    if (text.size() > kMaxArgBytes) {
      *error = "argument too long";
      return false;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
      const std::string word = AsciiToLower(text);
      if (word == "nose" || word == "silent") {
        out->silent = true;
        out->rawArgs.push_back(text);
      } else if (word == "from_text") {
        // Left out of rawArgs, so a saved emote is not tied to the text when it is shown again.
        out->fromText = true;
      } else {
        *error = "bad argument: " + text;
        return false;
      }
      continue;
    }
    const std::string key = AsciiToLower(TrimAscii(std::string_view(text).substr(0, eq)));
    // Only the first equals sign splits, so the value may hold more of them; it keeps its letter
    // case, unlike the key.
    const std::string value = TrimAscii(std::string_view(text).substr(eq + 1));
    double number = 0;
    if (key == "id") {
      if (value.empty() || value.size() > kMaxIdBytes) {
        *error = "bad id";
        return false;
      }
      out->id = value;
    } else if (key == "chara" || key == "target" || key == "on") {
      if (value.size() > kMaxTargetBytes) {
        *error = "bad chara";
        return false;
      }
      // An empty value is accepted and means no target, so chara= undoes a target given earlier in
      // the list.
      out->target = value;
    } else if (key == "x" || key == "y") {
      if (!ParseEmoteNumber(value, &number)) {
        *error = "bad " + key;
        return false;
      }
      if (key == "x") {
        // Out-of-range numbers are pulled to the limit and not refused: x=99999 becomes 5280. hasX
        // records that a value was given; without it ShowEmote uses 640, or 0 with a target.
        out->x = static_cast<float>(ClampLow(number, -4000.0, 5280.0));
        out->hasX = true;
      } else {
        out->y = static_cast<float>(ClampLow(number, -4000.0, 4720.0));
        out->hasY = true;
      }
    } else if (key == "delay") {
      if (!ParseEmoteNumber(value, &number)) {
        *error = "bad delay";
        return false;
      }
      out->delayMs = static_cast<std::int32_t>(ClampLow(number, 0.0, 60000.0));
      continue;  // a delay is not shown again with a saved emote
    } else {
      // The scratch definition only proves that SetKey takes the key and value. The pair is kept
      // as text because the emote's real definition is not looked up until ShowEmote.
      EmoteDef scratch;
      if (!scratch.SetKey(key, value, error)) return false;
      out->overrides.push_back(key + "=" + value);
    }
    out->rawArgs.push_back(text);
  }
  return true;
}

bool ResolveEmoteDef(const EmoteDefStore& store, std::string_view name, EmoteDef* def) {
  const std::string key = AsciiToLower(TrimAscii(name));
  // Exact author names go first, so an author can redefine a preset or one of its aliases. When
  // nothing matches, def is left unchanged.
  if (auto it = store.defs.find(key); it != store.defs.end()) {
    *def = it->second;
    return true;
  }
  const std::string preset = NormalizePresetName(key);
  if (preset.empty()) return false;
  // An author definition named like a preset also answers to its aliases.
  if (auto it = store.defs.find(preset); it != store.defs.end()) {
    *def = it->second;
    return true;
  }
  EmoteDef built_in;
  built_in.name = preset;
  ApplyEmotePreset(preset, &built_in);
  *def = std::move(built_in);
  return true;
}

bool HasEmoteDef(const EmoteDefStore& store, std::string_view name) {
  EmoteDef scratch;
  return ResolveEmoteDef(store, name, &scratch);
}

std::vector<std::string> ListEmoteDefNames(const EmoteDefStore& store) {
  std::vector<std::string> names;
  names.reserve(store.defs.size());
  for (const auto& entry : store.defs) names.push_back(entry.first);
  return names;
}

bool ShowEmote(EmoteRegistry& registry, const EmoteShowArgs& args, double nowMs, bool skipping, bool restoring,
               std::string* message) {
  EmoteDef def;
  if (!ResolveEmoteDef(EmoteDefStore::Instance(), args.name, &def)) {
    *message = "emote: unknown name: " + args.name;
    return false;
  }
  for (const std::string& item : args.overrides) {
    const std::size_t eq = item.find('=');
    std::string error;
    const std::string_view key = std::string_view(item).substr(0, eq);
    const std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(item).substr(eq + 1);
    if (!def.SetKey(key, value, &error)) {
      *message = "emote: " + error;
      return false;
    }
  }
  // Returns before the registry is touched, so an emote already shown under the same id stays. An
  // emote with timeMs 0 is shown even while skipping, but muted.
  if (skipping && def.timeMs > 0 && !restoring) {
    *message = "emote skipped (skip): " + args.name;
    return true;
  }

  EmoteInstance e;
  e.def = std::move(def);
  e.sourceKind = e.def.kind;
  e.savedArgs = args.rawArgs;
  e.muted = restoring || args.silent || skipping;
  e.waitText = args.fromText && !restoring;
  e.createdAtMs = nowMs;
  e.startAtMs = nowMs + static_cast<double>(args.delayMs);
  e.x = args.hasX ? args.x : 640.0f;
  e.y = args.hasY ? args.y : 360.0f;
  if (!args.id.empty()) {
    e.id = args.id;
  } else {
    e.id = "emote" + std::to_string(++registry.idCounter);
  }
  if (!args.target.empty() && !ApplyTarget(args, &e, message)) return false;

  std::string suffix;
  if (e.sourceKind == EmoteSourceKind::Anime || e.sourceKind == EmoteSourceKind::Motion) {
    if (!BindModelOrFallback(registry, &e, &suffix, message)) return false;
  }
  // Tested afresh and not as an else, because the step above may have turned a model emote into a
  // shape that now needs its picture.
  if (e.sourceKind == EmoteSourceKind::Shape || e.sourceKind == EmoteSourceKind::Image) {
    if (!registry.LoadVisual(e, &suffix)) {
      *message = "emote: cannot draw " + e.def.name + suffix;
      return false;
    }
  }

  // The old emote with this id goes only now that its successor has been loaded, so a failed show
  // keeps it.
  auto replaced = std::find_if(registry.shown.begin(), registry.shown.end(),
                               [&](const EmoteInstance& old) { return old.id == e.id; });
  if (replaced != registry.shown.end()) {
    registry.RemoveAt(static_cast<std::size_t>(replaced - registry.shown.begin()));
  }
  // New emotes are added at the end, so index 0 is the longest shown. The limit is tested after
  // the replacement, which may already have freed a place.
  if (registry.shown.size() >= kMaxShownEmotes) registry.RemoveAt(0);
  // A restored emote is drawn at once in its settled state.
  if (restoring) e.startAtMs = nowMs - kRestoredAgeMs;
  // Both texts are taken before e is moved from; after a fallback the kind reads shape.
  const std::string kind = KindName(e.sourceKind);
  const std::string name = e.def.name;
  registry.shown.push_back(std::move(e));
  *message = "emote ok: " + name + " (" + kind + ")" + suffix;
  return true;
}

}  // namespace torvex::emote
