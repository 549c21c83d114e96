/*
 * Holds the built-in emote presets and turns key=value text into emote definitions. DefineEmote is
 * the way in: it starts from a preset when the name stands for one, applies shape items, then
 * passes each item to EmoteDef::SetKey, checks that the result is complete and stores it. Preset
 * names and aliases go through NormalizePresetName, so the rest of the code handles canonical
 * names only. A failure is reported as false with a message in `error`.
 */
#include "runtime/effects/emotes/emote_presets.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {

namespace {

using A = EmoteAnchor;
using L = EmoteLayer;

// The names are the canonical ones that shape and fallback hold. ApplyEmotePreset relies on no row
// having an empty name, since that is what it searches for when a name is unknown. Anim texts must
// parse as anim values, because a failure there is ignored.
constexpr EmotePresetRow kPresets[kEmotePresetCount] = {
    {"surprise", 0xFFFF4A3A, 0xFF3A0E0E, A::HeadR, "pop+bounce", 1, 1400, L::Front, 0, 0, 0},
    {"question", 0xFF3A8DFF, 0xFF0E1E46, A::HeadR, "pop+sway", 0, 1600, L::Front, 0, 0, 0},
    {"surprise_q", 0xFFFF4A3A, 0xFF3A0E0E, A::HeadR, "pop+shake", 1, 1600, L::Front, 0, 0, 0},
    {"anger", 0xFFE82A2A, 0x00000000, A::HeadR, "pop+pulse", 0, 1800, L::Front, -10, 20, 124},
    {"sweat", 0xFF8FD3FF, 0xFF1E4A7A, A::SideR, "drop", 2, 1600, L::Front, 0, 0, 0},
    {"sweat_many", 0xFF8FD3FF, 0xFF1E4A7A, A::HeadR, "pop+tremble", 0, 1800, L::Front, 0, 10, 0},
    {"panic", 0xFF4A9BFF, 0xFF0E2A5A, A::Head, "shake", 0, 1600, L::Front, 0, 0, 0},
    {"heart", 0xFFFF5C8A, 0xFF6A0E2A, A::HeadR, "pop+pulse", 0, 1800, L::Front, 0, 0, 0},
    {"note", 0xFF7A5AF0, 0xFF1E1046, A::HeadR, "pop+sway", 0, 1800, L::Front, 0, 0, 0},
    {"idea", 0xFFFFE14A, 0xFF5A4206, A::Head, "pop+pulse", 1, 1500, L::Front, 0, 0, 0},
    {"sparkle", 0xFFFFF07A, 0xFF8A6A0A, A::HeadR, "pop+blink", 0, 1800, L::Front, 0, 0, 0},
    {"gloom", 0xC0503C78, 0x00000000, A::Over, "fade", 1, 2400, L::Chara, 0, 0, 150},
    {"moya", 0xFF5A5A6A, 0x00000000, A::Head, "sway", 0, 2000, L::Front, 0, 0, 0},
    {"dizzy", 0xFF5A4AA0, 0xFFFFFFFF, A::Head, "spin", 0, 2000, L::Front, 0, 10, 0},
    {"dots", 0xFF34343E, 0xFFFFFFFF, A::HeadR, "fade", 1, 2000, L::Front, 0, 0, 0},
    {"zzz", 0xFF7AA0FF, 0xFF14204A, A::HeadR, "float", 0, 2400, L::Front, 0, 0, 0},
    {"blush", 0xC8FF5A7A, 0x00000000, A::Cheek, "fade", 1, 2400, L::Chara, 0, 0, 120},
    {"tear", 0xFF6EC0FF, 0xFF1E4A7A, A::Eyes, "drop", 0, 2000, L::Chara, -18, 10, 0},
    {"steam", 0xF0FFFFFF, 0xFF8A909A, A::Head, "float", 0, 2000, L::Front, 0, 0, 0},
    {"shock", 0xFF2A2A3A, 0xA0FFFFFF, A::Over, "fade+tremble", 0, 1800, L::Chara, 0, 0, 150},
    {"notice", 0xFF30303E, 0xFFFFFFFF, A::Head, "pop", 1, 1000, L::Front, 0, 0, 0},
    {"sigh", 0xF0F4F6FA, 0xFF8A909A, A::Mouth, "float", 1, 1500, L::Front, 44, 0, 0},
    {"flower", 0xFFFF9AC8, 0xFF6A1E4A, A::HeadR, "pop+sway", 0, 1800, L::Front, 0, 0, 0},
    {"angry_puff", 0xFFFFFFFF, 0xFF8A909A, A::SideR, "pop+pulse", 0, 1600, L::Front, 0, 0, 0},
};

struct PresetAlias {
  std::string_view alias;
  std::string_view preset;
};

// Input is lower-cased before the comparison, so an alias with capitals would not be found. An
// alias equal to a row name would have no effect, since the rows are searched first.
constexpr PresetAlias kAliases[] = {
    {"!", "surprise"}, {"exclaim", "surprise"}, {"bikkuri", "surprise"}, {"！", "surprise"},
    {"?", "question"}, {"hatena", "question"}, {"？", "question"},
    {"!?", "surprise_q"}, {"?!", "surprise_q"}, {"！？", "surprise_q"},
    {"angry", "anger"}, {"vein", "anger"}, {"ikari", "anger"},
    {"ase", "sweat"}, {"sweat2", "sweat_many"}, {"asedaku", "sweat_many"},
    {"aseru", "panic"}, {"aseasa", "panic"}, {"hurry", "panic"},
    {"love", "heart"}, {"♥", "heart"}, {"music", "note"}, {"♪", "note"},
    {"bulb", "idea"}, {"hirameki", "idea"}, {"kira", "sparkle"}, {"kirakira", "sparkle"},
    {"doyon", "gloom"}, {"depressed", "gloom"}, {"mojya", "moya"}, {"frustrated", "moya"},
    {"guruguru", "dizzy"}, {"spiral", "dizzy"}, {"...", "dots"}, {"…", "dots"}, {"silence", "dots"},
    {"sleep", "zzz"}, {"z", "zzz"}, {"tere", "blush"}, {"shy", "blush"}, {"cry", "tear"},
    {"namida", "tear"}, {"yuge", "steam"}, {"gaan", "shock"}, {"pikon", "notice"}, {"kizuki", "notice"},
    {"tameiki", "sigh"}, {"hana", "flower"}, {"puff", "angry_puff"},
};
// Adding or removing an alias means changing this count too.
static_assert(std::size(kAliases) == 49);

constexpr std::size_t kMaxDefName = 64;
constexpr std::size_t kMaxModelName = 64;
constexpr std::size_t kMaxMotionName = 64;
constexpr std::size_t kMaxAnimKinds = 3;

// The answer is false in every case, so that a caller can report and fail in one return statement.
bool BadValue(std::string_view key, std::string_view value, std::string* error) {
  *error = "bad value: " + std::string(key) + "=" + std::string(value);
  return false;
}

template <typename T>
T Clamped(double value, double low, double high) {
  // Clamping happens while the value is still a double, so a huge number cannot overflow the
  // target type. Integer targets then lose the fraction: 20.9 becomes 20.
  return static_cast<T>(std::clamp(value, low, high));
}

bool ParseAnimList(std::string_view text, EmoteDef* def) {
  // Kinds are gathered locally and copied at the end, so a bad list leaves the definition's
  // animations as they were. "pop+sway" gives Pop, Sway, None and a count of 2.
  std::array<EmoteAnimKind, 3> kinds{EmoteAnimKind::None, EmoteAnimKind::None, EmoteAnimKind::None};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
    // Tested before the write, so a fourth part is refused and never reaches past the array. An
    // empty part, as in "pop+", is refused as well.
    if (count == kMaxAnimKinds) return false;
    const int kind = TrimAscii(part).empty() ? -1 : ParseEmoteAnimKind(part);
    if (kind < 0) return false;
    kinds[count++] = static_cast<EmoteAnimKind>(kind);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  def->anims = kinds;
  def->animCount = static_cast<std::int32_t>(count);
  return true;
}

}  // namespace

// An empty result means that the name is unknown. " Ikari " becomes "ikari", matches no row and
// leaves as "anger" through the aliases; a canonical name comes back unchanged, so normalising
// twice does no harm.
std::string NormalizePresetName(std::string_view text) {
  const std::string name = AsciiToLower(TrimAscii(text));
  if (name.empty()) return {};
  if (FindPresetRow(name) != nullptr) return name;
  for (const PresetAlias& alias : kAliases) {
    if (alias.alias == name) return std::string(alias.preset);
  }
  return {};
}

// Compares exactly, without trimming or aliases, so callers normalise first. The pointer refers to
// the constant table and stays valid.
const EmotePresetRow* FindPresetRow(std::string_view canonical) {
  for (const EmotePresetRow& row : kPresets) {
    if (row.name == canonical) return &row;
  }
  return nullptr;
}

// Overwrites the fields a preset knows and leaves the others, such as images, sound, scale and
// period. An unknown name changes nothing and is not reported, so callers that need an error must
// check the name themselves.
void ApplyEmotePreset(std::string_view name, EmoteDef* def) {
  const EmotePresetRow* row = FindPresetRow(NormalizePresetName(name));
  if (row == nullptr) return;
  def->kind = EmoteSourceKind::Shape;
  def->shape = std::string(row->name);
  def->color = row->color;
  def->edge = row->edge;
  // Marks the edge as chosen even when the row holds 0, so presets such as "anger" are drawn
  // without an outline.
  def->hasEdge = true;
  def->anchor = row->anchor;
  std::string ignored;
  def->SetKey("anim", row->anim, &ignored);
  def->loop = row->loop;
  def->timeMs = row->timeMs;
  def->layer = row->layer;
  def->dx = row->dx;
  def->dy = row->dy;
  // A row with size 0 has no size of its own and keeps what the definition already has.
  if (row->size > 0) def->size = row->size;
}

std::vector<std::string> ListPresetNames() {
  std::vector<std::string> names;
  names.reserve(kEmotePresetCount);
  for (const EmotePresetRow& row : kPresets) names.emplace_back(row.name);
  return names;
}

const std::vector<std::string>& PresetNames() {
  // Built once, on the first call, so the returned reference stays valid for later use.
  static const std::vector<std::string> names = ListPresetNames();
  return names;
}

// Key and value are trimmed and the key is lower-cased, so " Size = 80 " works like "size=80".
// Each branch checks its value before it assigns, so a refused value leaves its field as it was.
// Numbers out of range are clamped, not refused.
bool EmoteDef::SetKey(std::string_view raw_key, std::string_view raw_value, std::string* error) {
  const std::string key = AsciiToLower(TrimAscii(raw_key));
  const std::string value = TrimAscii(raw_value);
  double number = 0;
  const bool is_number = ParseEmoteNumber(value, &number);
  if (key == "kind" || key == "type") {
    const int parsed = ParseEmoteSourceKind(value);
    if (parsed < 0) return BadValue(key, value, error);
    kind = static_cast<EmoteSourceKind>(parsed);
  } else if (key == "shape") {
    std::string canonical = NormalizePresetName(value);
    if (canonical.empty()) return BadValue(key, value, error);
    shape = std::move(canonical);
    // For image and model emotes the shape is only a stand-by, which LoadVisual uses when the
    // first image fails, so the kind must not change. Unlike ApplyEmotePreset, this sets no
    // colours or timing.
    if (kind != EmoteSourceKind::Image && kind != EmoteSourceKind::Anime && kind != EmoteSourceKind::Motion) {
      kind = EmoteSourceKind::Shape;
    }
  } else if (key == "img" || key == "image" || key == "images") {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t comma = value.find(',', start);
      const std::string part =
          TrimAscii(std::string_view(value).substr(start, comma == std::string::npos ? value.npos : comma - start));
      if (!part.empty()) {
        // One refused name rejects the whole list, even past the limit of 16, while surplus valid
        // names are dropped silently. Empty parts are skipped, so "a.png,,b.png," gives two
        // images.
        if (!IsSafeEmoteAssetPath(part)) return BadValue(key, value, error);
        if (names.size() < kMaxEmoteImages) names.push_back(part);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (names.empty()) return BadValue(key, value, error);
    images = std::move(names);
    kind = EmoteSourceKind::Image;
  } else if (key == "frame_ms" || key == "framems") {
    if (!is_number) return BadValue(key, value, error);
    frameMs = Clamped<std::int32_t>(number, 16, 5000);
  } else if (key == "model") {
    // The kind is not touched here, so a model emote needs its own kind=anime or kind=motion item.
    if (value.empty() || value.size() > kMaxModelName) return BadValue(key, value, error);
    model = value;
  } else if (key == "path") {
    if (!IsSafeEmoteAssetPath(value)) return BadValue(key, value, error);
    path = value;
  } else if (key == "motion") {
    if (value.size() > kMaxMotionName) return BadValue(key, value, error);
    motion = value;
  } else if (key == "fallback") {
    std::string canonical = NormalizePresetName(value);
    if (canonical.empty()) return BadValue(key, value, error);
    fallback = std::move(canonical);
  } else if (key == "color") {
    std::uint32_t argb = 0;
    if (!ParseEmoteColor(value, &argb)) return BadValue(key, value, error);
    color = argb;
  } else if (key == "edge") {
    std::uint32_t argb = 0;
    // Both spellings of "no outline" are caught before the colour parser sees them. Together with
    // hasEdge the 0 then differs from an edge that was never given.
    if (EqualsNoCase(value, "none") || value == "0") {
      argb = 0;
    } else if (!ParseEmoteColor(value, &argb)) {
      return BadValue(key, value, error);
    }
    edge = argb;
    hasEdge = true;
  } else if (key == "size") {
    if (!is_number) return BadValue(key, value, error);
    size = Clamped<float>(number, 8, 512);
  } else if (key == "scale") {
    if (!is_number) return BadValue(key, value, error);
    // Values above 10 are read as percentages: 150 becomes 1.5, while 10 stays a factor and is
    // clamped to 8.
    if (number > 10) number /= 100;
    scale = Clamped<float>(number, 0.05, 8);
  } else if (key == "at" || key == "anchor") {
    const int parsed = ParseEmoteAnchor(value);
    if (parsed < 0) return BadValue(key, value, error);
    anchor = static_cast<EmoteAnchor>(parsed);
  } else if (key == "dx" || key == "dy") {
    if (!is_number) return BadValue(key, value, error);
    (key == "dx" ? dx : dy) = Clamped<float>(number, -2000, 2000);
  } else if (key == "anim") {
    if (!ParseAnimList(value, this)) return BadValue(key, value, error);
  } else if (key == "period") {
    if (!is_number) return BadValue(key, value, error);
    periodMs = Clamped<std::int32_t>(number, 0, 20000);
  } else if (key == "loop") {
    if (!is_number) return BadValue(key, value, error);
    loop = Clamped<std::int32_t>(number, 0, 999);
  } else if (key == "ms" || key == "time") {
    if (EqualsNoCase(value, "forever") || EqualsNoCase(value, "keep")) {
      // The same value as time=0: the emote stays until it is cleared.
      timeMs = 0;
    } else if (is_number) {
      timeMs = Clamped<std::int32_t>(number, 0, 600000);
    } else {
      return BadValue(key, value, error);
    }
  } else if (key == "se") {
    if (value.empty() || EqualsNoCase(value, "none")) {
      se.clear();
    } else if (IsSafeEmoteAssetPath(value)) {
      se = value;
    } else {
      return BadValue(key, value, error);
    }
  } else if (key == "layer" || key == "z") {
    const int parsed = ParseEmoteLayer(value);
    if (parsed < 0) return BadValue(key, value, error);
    layer = static_cast<EmoteLayer>(parsed);
  } else {
    *error = "unknown key: " + key;
    return false;
  }
  return true;
}

bool DefineEmote(EmoteDefStore* store, std::string_view raw_name, const std::vector<std::string>& items,
                 std::string* error) {
  // The cleaned name is both the key in the store and the preset looked up, so an emote called
  // "Heart" starts out as the heart preset.
  const std::string name = AsciiToLower(TrimAscii(raw_name));
  if (name.empty() || name.size() > kMaxDefName || name.find('=') != std::string::npos) {
    *error = "bad name";
    return false;
  }
  // A full store still accepts a name it already holds, because replacing does not add an entry.
  if (store->defs.size() >= kMaxEmoteDefs && store->defs.count(name) == 0) {
    *error = "too many emotes";
    return false;
  }
  // Built apart from the store, so a failed redefinition leaves the earlier one in place. For
  // "ikari" with size=80 and shape=heart, the anger preset comes first, then heart, then size 80,
  // although size stands before shape.
  EmoteDef def;
  def.name = name;
  if (!NormalizePresetName(name).empty()) ApplyEmotePreset(name, &def);
  // Shape items first, so that the other keys override what a preset sets.
  for (const std::string& item : items) {
    const std::size_t eq = item.find('=');
    // Malformed items are passed over here and reported by the second loop.
    if (eq == std::string::npos) continue;
    if (AsciiToLower(TrimAscii(std::string_view(item).substr(0, eq))) != "shape") continue;
    const std::string value = item.substr(eq + 1);
    // Checked first because ApplyEmotePreset would ignore an unknown name without a word.
    if (NormalizePresetName(value).empty()) {
      *error = "unknown shape: " + value;
      return false;
    }
    ApplyEmotePreset(value, &def);
  }
  for (const std::string& item : items) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "bad item: " + item;
      return false;
    }
    // Shape items pass through here a second time, but SetKey sets only the shape name and at most
    // the kind, so keys already applied are not reset to preset values.
    if (!def.SetKey(std::string_view(item).substr(0, eq), std::string_view(item).substr(eq + 1), error)) {
      return false;
    }
  }
  // Reached, for example, by a name that is no preset with only a colour given, since the kind is
  // Shape by default.
  if (def.kind == EmoteSourceKind::Shape && def.shape.empty()) {
    *error = "no shape for " + name;
    return false;
  }
  if (def.kind == EmoteSourceKind::Image && def.images.empty()) {
    *error = "no img for " + name;
    return false;
  }
  // The motion name may stay empty; only model and path are required.
  if ((def.kind == EmoteSourceKind::Anime || def.kind == EmoteSourceKind::Motion) &&
      (def.model.empty() || def.path.empty())) {
    *error = "no model/path for " + name;
    return false;
  }
  // Replaces an earlier definition of the same name. Emotes already on screen hold their own copy
  // and keep their old look.
  store->defs[name] = std::move(def);
  return true;
}

}  // namespace torvex::emote
