/*
 * Converts sound settings, speaker focus and character transforms to and from versioned byte
 * records. The writers put a version byte first and the readers test it before using the rest,
 * clamping numbers into their working ranges as they go. A failed restore differs by record: sound
 * settings end up at their defaults, while speaker focus and transforms keep what they had. Field
 * order and widths in a writer and its reader must change together.
 */
#include "runtime/save/visual/visual_restore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/media/sound_settings.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"

namespace torvex {
namespace {


// Changes A to Z only and leaves bytes above 0x7F alone, so UTF-8 text stays intact and the result
// does not depend on the locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int Clamp100(std::int32_t v) { return std::clamp<std::int32_t>(v, 0, 100); }

// The offset, scale and alpha that a save carries: the values the running
// tracks are heading for.
bool IsDefault(const StandMotion& m) {
  return std::fabs(m.current[0]) < 0.001f && std::fabs(m.current[1]) < 0.001f &&
         std::fabs(m.current[2] - 1.0f) < 0.0001f && std::fabs(m.current[3] - 1.0f) < 0.0001f;
}

}  // namespace

void ResetSoundSettings(SoundSettings& settings) { settings = SoundSettings{}; }

void PushSoundVolumes(const SoundSettings& /*settings*/) {
  ApplyBgmVolume();
  ApplySeVolume();
  ApplyVoiceVolume();
  ApplyMovieVolume();
}

// SVOL := u8 version (1|2), i32 bgm, i32 se, i32 voice, [i32 movie (v2)], i32 entries,
//         entries x (u16 n, n bytes id, i32 volume, u8 muted)
bool RestoreSoundSettings(SoundSettings& settings, const std::uint8_t* data, std::size_t size,
                          std::uint64_t tick) {
  // Resetting before the first read means that every false return leaves defaults, not the earlier
  // settings, and that voices missing from the record do not survive a load.
  ResetSoundSettings(settings);
  ByteCursor in(data, size);
  std::uint8_t version = 0;
  if (!in.U8(&version) || (version != 1 && version != 2)) return false;
  // A version 1 record has no movie field, so movie keeps this 100.
  std::int32_t bgm = 0, se = 0, voice = 0, movie = 100, count = 0;
  if (!in.I32(&bgm) || !in.I32(&se) || !in.I32(&voice)) return false;
  if (version == 2 && !in.I32(&movie)) return false;
  if (!in.I32(&count)) return false;
  settings.bgm_volume = Clamp100(bgm);
  settings.bgm_fade = BgmFadeState{};
  // Level and target get the same value, so no fade is under way after a load: a volume of 80 sets
  // both to 0.8.
  settings.bgm_fade.level = settings.bgm_fade.target = settings.bgm_volume / 100.0;
  settings.bgm_fade.start_tick = tick;
  settings.se_volume = Clamp100(se);
  settings.voice_volume = Clamp100(voice);
  settings.movie_volume = Clamp100(movie);
  // A negative count reads no entries and still succeeds. A count above 4096 stops there and also
  // succeeds, leaving the remaining bytes unread.
  for (std::int32_t i = 0; i < count && i < 4096; ++i) {
    std::uint16_t length = 0;
    std::string id;
    std::int32_t volume = 0;
    std::uint8_t muted = 0;
    if (!in.U16(&length) || !in.Bytes(length, &id) || !in.I32(&volume) || !in.U8(&muted)) {
      // Clears the volumes and voices already stored, so a truncated entry cannot leave a
      // half-loaded mix.
      ResetSoundSettings(settings);
      return false;
    }
    // Ids are keyed in lower case, so "Anna" and "anna" share one entry and the later one in the
    // record wins.
    settings.voices[LowerAscii(id)] = {Clamp100(volume), muted != 0};
  }
  return true;
}

std::vector<std::uint8_t> WriteSoundSettings(const SoundSettings& settings) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 2);
  AppendU32LE(out, static_cast<std::uint32_t>(settings.bgm_volume));
  AppendU32LE(out, static_cast<std::uint32_t>(settings.se_volume));
  AppendU32LE(out, static_cast<std::uint32_t>(settings.voice_volume));
  AppendU32LE(out, static_cast<std::uint32_t>(settings.movie_volume));
  // Each id is kept to its first 255 bytes. Ids that share those bytes stand
  // side by side in the map's ascending order and become one id: only the
  // last of them is written, the one a reader would keep.
  std::vector<std::pair<std::string, const VoiceVolumeEntry*>> entries;
  // The stored pointers refer to entries inside settings.voices, which stays unchanged while the
  // list is in use.
  for (const auto& [id, entry] : settings.voices) {
    std::string cut = id.substr(0, 255);
    if (!entries.empty() && entries.back().first == cut) {
      entries.back().second = &entry;
    } else {
      entries.emplace_back(std::move(cut), &entry);
    }
  }
  // Counts the merged ids, not the map's size, because the reader consumes exactly this many
  // entries.
  AppendU32LE(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [cut, entry] : entries) {
    AppendU16LE(out, static_cast<std::uint16_t>(cut.size()));
    out.insert(out.end(), cut.begin(), cut.end());
    AppendU32LE(out, static_cast<std::uint32_t>(entry->volume));
    AppendU8(out, entry->muted ? 1 : 0);
  }
  return out;
}

// SPF1 := u8 version, u8 on, u8 percent, u16 fade ms, u8 keep, u8 flags, u16 n, n bytes id
bool RestoreSpeakerFocus(SpeakerFocusState& focus, const std::uint8_t* data, std::size_t size) {
  // The fixed part takes 9 bytes, so a 9-byte record with an empty id is the shortest valid one.
  // This test also keeps size - 9 below from wrapping. All refusals come before the first write to
  // focus.
  if (size <= 8 || data[0] == 0) return false;
  const std::size_t length = static_cast<std::size_t>(data[7] | (data[8] << 8));
  if (length > 256 || size - 9 < length) return false;
  focus.on = data[1] != 0;
  focus.dim_percent = std::min<int>(data[2], 100);
  // Low byte first: 2C 01 reads as 300 ms. Anything above 2000 becomes 2000.
  focus.fade_ms = std::min<int>(data[3] | (data[4] << 8), 2000);
  focus.keep_speaker = data[5] == 1;
  focus.speaker_set = (data[6] & 1) != 0;
  focus.speaker_named = (data[6] & 2) != 0;
  std::string id(reinterpret_cast<const char*>(data + 9), length);
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
  // count as control characters. One control byte empties the whole id, yet the record is still
  // accepted and its flags are kept.
  const bool control = std::any_of(id.begin(), id.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  focus.speaker = control ? std::string() : LowerAscii(id);
  focus.dirty = true;
  return true;
}

std::vector<std::uint8_t> WriteSpeakerFocus(const SpeakerFocusState& focus) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  AppendU8(out, focus.on ? 1 : 0);
  // Clamps to what the byte can hold, not to the reader's limit: 150 is written as 150 and comes
  // back as 100.
  AppendU8(out, static_cast<std::uint8_t>(std::clamp(focus.dim_percent, 0, 255)));
  AppendU16LE(out, static_cast<std::uint16_t>(std::clamp(focus.fade_ms, 0, 65535)));
  AppendU8(out, focus.keep_speaker ? 1 : 0);
  AppendU8(out, static_cast<std::uint8_t>((focus.speaker_set ? 1 : 0) | (focus.speaker_named ? 2 : 0)));
  // The reader refuses a record whose id is longer than 256 bytes, so the cut here keeps the whole
  // record loadable.
  const std::string id = focus.speaker.substr(0, 256);
  AppendU16LE(out, static_cast<std::uint16_t>(id.size()));
  out.insert(out.end(), id.begin(), id.end());
  return out;
}

void ResetAllCharacterTransforms(StandMotionArray& transforms) { transforms.fill(StandMotion{}); }

// CMV1 := u8 version, u8 c (<= 16), c x (u8 layer, f32 ox, f32 oy, f32 scale, f32 alpha),
//         [v2: u8 t, t x (u8 layer, u8 count, u16 ms, u8 alpha %, u8 blend, u8 tint %)]
bool RestoreCharacterTransforms(StandMotionArray& transforms, const std::uint8_t* data, std::size_t size) {
  ByteCursor in(data, size);
  std::uint8_t version = 0;
  std::uint8_t count = 0;
  if (!in.U8(&version) || version < 1 || !in.U8(&count) || count > 16) return false;
  // An entry is 17 bytes, one for the layer and four floats, so two entries need at least 36 bytes
  // in all. Checking this once is what lets the loop ignore the results of its reads.
  if (size < 2 + 17 * static_cast<std::size_t>(count)) return false;
  // Values are collected here and copied out only at the end, so a refusal midway leaves
  // transforms untouched. Layers not listed get a default StandMotion, which matches the writer
  // leaving them out.
  StandMotionArray scratch{};
  for (std::uint8_t i = 0; i < count; ++i) {
    std::uint8_t layer = 0;
    float ox = 0, oy = 0, scale = 0, alpha = 0;
    in.U8(&layer);
    in.F32(&ox);
    in.F32(&oy);
    in.F32(&scale);
    in.F32(&alpha);
    // Must run before the clamps: std::clamp passes a NaN through and would turn an infinity into
    // a plausible limit.
    if (layer > 15 || !std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(scale) || !std::isfinite(alpha)) {
      return false;
    }
    std::array<float, 4>& t = scratch[layer].current;
    t[0] = std::clamp(ox, -10000.0f, 10000.0f);
    t[1] = std::clamp(oy, -10000.0f, 10000.0f);
    t[2] = std::clamp(scale, 0.01f, 20.0f);
    t[3] = std::clamp(alpha, 0.0f, 1.0f);
  }
  std::uint8_t trails = 0;
  // The trail block is optional. If it is absent, announces more than 16 trails or is shorter than
  // 7 bytes per trail, it is ignored as a whole and the transforms still load.
  if (version >= 2 && in.Left() > 0 && in.U8(&trails) && trails <= 16 &&
      in.Left() >= static_cast<std::size_t>(trails) * 7) {
    for (std::uint8_t i = 0; i < trails; ++i) {
      std::uint8_t layer = 0, trail = 0, alpha = 0, blend = 0, tint = 0;
      std::uint16_t ms = 0;
      in.U8(&layer);
      in.U8(&trail);
      in.U16(&ms);
      in.U8(&alpha);
      in.U8(&blend);
      in.U8(&tint);
      // A bad layer here skips one trail, whereas in the transform list it refuses the record.
      if (layer > 15) continue;
      StandTrailSettings& s = scratch[layer].trailBase;
      s.count = std::min<int>(trail, 8);
      s.spacingMs = std::clamp<int>(ms, 16, 200);
      // Stored as a percentage: 50 becomes 0.5, and values above 100 become 1.
      s.alpha = std::clamp(alpha / 100.0f, 0.0f, 1.0f);
      s.blend = blend == 2 ? 2 : 0;
      s.fade = std::clamp(tint / 100.0f, 0.0f, 1.0f);
    }
  }
  transforms = scratch;
  return true;
}

bool CharacterTransformsDiffer(const StandMotionArray& transforms) {
  return std::any_of(transforms.begin(), transforms.end(),
                     [](const StandMotion& m) { return !IsDefault(m) || m.trailBase.count > 0; });
}

std::vector<std::uint8_t> WriteCharacterTransforms(const StandMotionArray& transforms) {
  std::vector<std::uint8_t> out;
  // Version 2 is written only when some layer has a trail; otherwise the record ends after the
  // transforms.
  const bool trails = std::any_of(transforms.begin(), transforms.end(),
                                  [](const StandMotion& m) { return m.trailBase.count > 0; });
  AppendU8(out, trails ? 2 : 1);
  // Entries are gathered apart because their count precedes them and is known only after the loop.
  // With just layer 3 moved and no trails, the record is 01 01, then 03 and 16 float bytes: 19
  // bytes.
  std::vector<std::uint8_t> entries;
  std::uint8_t count = 0;
  for (std::size_t layer = 0; layer < transforms.size(); ++layer) {
    const StandMotion& m = transforms[layer];
    if (IsDefault(m)) continue;
    ++count;
    AppendU8(entries, static_cast<std::uint8_t>(layer));
    for (const float value : m.current) AppendF32LE(entries, value);
  }
  AppendU8(out, count);
  out.insert(out.end(), entries.begin(), entries.end());
  if (trails) {
    std::vector<std::uint8_t> list;
    std::uint8_t trail_count = 0;
    for (std::size_t layer = 0; layer < transforms.size(); ++layer) {
      const StandTrailSettings& s = transforms[layer].trailBase;
      // Tested apart from IsDefault, so a layer with a trail but a default transform appears in
      // this list only.
      if (s.count <= 0) continue;
      ++trail_count;
      AppendU8(list, static_cast<std::uint8_t>(layer));
      AppendU8(list, static_cast<std::uint8_t>(std::clamp(s.count, 0, 8)));
      AppendU16LE(list, static_cast<std::uint16_t>(std::clamp(s.spacingMs, 16, 200)));
      // Rounds instead of truncating, so a product just under a whole percent does not drop by one
      // at each save.
      AppendU8(list, static_cast<std::uint8_t>(std::lround(std::clamp(s.alpha, 0.0f, 1.0f) * 100)));
      AppendU8(list, static_cast<std::uint8_t>(s.blend == 2 ? 2 : 0));
      AppendU8(list, static_cast<std::uint8_t>(std::lround(std::clamp(s.fade, 0.0f, 1.0f) * 100)));
    }
    AppendU8(out, trail_count);
    out.insert(out.end(), list.begin(), list.end());
  }
  return out;
}

}  // namespace torvex
