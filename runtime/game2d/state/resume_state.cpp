/*
 * Turns a paused game's state into bytes and back. Encoding appends the fields in a fixed order
 * and cuts long texts and lists to their limits; decoding takes them in the same order, so the two
 * functions must change together. ResumeReader carries the read position and a failure flag that
 * stays set, which lets the decoder take several fields and test once afterwards. The decoder
 * fills a local state and hands it over only at the end; a bad party tail is dropped without
 * failing the rest.
 */
#include "runtime/game2d/state/resume_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace torvex {
namespace {

template <typename T>
void PutResumeValue(std::vector<std::uint8_t>* out, T value) {
  // Lowest byte first whatever the machine's own order: a 16-bit 0x0102 goes out as 02 01.
  for (std::size_t i = 0; i < sizeof(T); ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutResumeText(std::vector<std::uint8_t>* out, const std::string& text) {
  // The count written is the cut length, so the reader stays in step with the bytes that follow.
  const std::size_t n = std::min(text.size(), Game2DResumeState::kMaxText);
  PutResumeValue(out, static_cast<std::uint32_t>(n));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void PutResumePoint(std::vector<std::uint8_t>* out, Game2DResumePoint point) {
  PutResumeValue(out, std::bit_cast<std::uint32_t>(point.x));
  PutResumeValue(out, std::bit_cast<std::uint32_t>(point.y));
}

// A reader whose first failed take clears `ok`; every take after that
// yields 0 or an empty text.
struct ResumeReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool ok = true;

  // Cannot wrap below zero, because pos advances only after a check that the bytes are there.
  std::size_t Left() const { return size - pos; }

  template <typename T>
  T Take() {
    // A failed take leaves pos where it was; callers must look at ok, since 0 is also a valid
    // value.
    if (!ok || Left() < sizeof(T)) {
      ok = false;
      return 0;
    }
    T value = 0;
    // Each byte is widened to T before the shift; otherwise the upper bytes of a 64-bit value
    // would be shifted out of an int.
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(data[pos + i]) << (8 * i));
    pos += sizeof(T);
    return value;
  }
  std::string TakeText() {
    const std::uint32_t n = Take<std::uint32_t>();
    if (!ok || n > Game2DResumeState::kMaxText || Left() < n) {
      ok = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return text;
  }
  // A point; a coordinate that is not a finite number clears `ok`.
  Game2DResumePoint TakePoint() {
    // Braces evaluate their items left to right, so x is taken before y, as written.
    Game2DResumePoint point{std::bit_cast<float>(Take<std::uint32_t>()), std::bit_cast<float>(Take<std::uint32_t>())};
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) ok = false;
    return point;
  }
  // A list count: false when it cannot be read, is above `limit` or more
  // items of `least` bytes are announced than bytes are left.
  bool TakeCount(std::size_t limit, std::size_t least, std::uint32_t* count) {
    *count = Take<std::uint32_t>();
    // Dividing avoids a product that could overflow, and the check keeps a forged count from
    // reserving much memory. With 20 bytes left and items of 9, at most 2 are accepted.
    return ok && *count <= limit && Left() / least >= *count;
  }
};

}  // namespace

bool Game2DResumeState::AddTileEdit(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  // Layer 255 is refused because that byte value marks the collision layer.
  if (layer < -1 || layer > 254 || x < 0 || x > 65535 || y < 0 || y > 65535) return false;
  Game2DTileEdit edit;
  edit.layer = layer < 0 ? Game2DTileEdit::kCollisionLayer : static_cast<std::uint8_t>(layer);
  edit.x = static_cast<std::uint16_t>(x);
  edit.y = static_cast<std::uint16_t>(y);
  edit.value = value;
  tileEdits.push_back(edit);
  return true;
}

std::vector<std::uint8_t> EncodeGame2DResumeState(const Game2DResumeState& state) {
  const std::size_t objects = std::min(state.usedObjects.size(), Game2DResumeState::kMaxUsedObjects);
  const std::size_t edits = std::min(state.tileEdits.size(), Game2DResumeState::kMaxTileEdits);
  std::vector<std::uint8_t> out;
  // Only an estimate to save regrowth; used object texts may need more.
  out.reserve(64 + state.stageScript.size() + state.mapName.size() + state.place.size() + 16 * objects + 9 * edits);
  PutResumeValue<std::uint16_t>(&out, 1);
  PutResumeValue(&out, state.mode);
  PutResumeText(&out, state.stageScript);
  PutResumeText(&out, state.mapName);
  PutResumeText(&out, state.place);
  PutResumeValue(&out, static_cast<std::uint32_t>(state.hp));
  PutResumeValue(&out, static_cast<std::uint32_t>(state.lives));
  PutResumeValue(&out, static_cast<std::uint32_t>(state.score));
  PutResumeValue(&out, static_cast<std::uint32_t>(objects));
  for (std::size_t i = 0; i < objects; ++i) PutResumeText(&out, state.usedObjects[i]);
  PutResumeValue(&out, static_cast<std::uint32_t>(edits));
  for (std::size_t i = 0; i < edits; ++i) {
    const Game2DTileEdit& edit = state.tileEdits[i];
    PutResumeValue(&out, edit.layer);
    PutResumeValue(&out, edit.x);
    PutResumeValue(&out, edit.y);
    PutResumeValue(&out, edit.value);
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &state.elapsedSeconds, sizeof bits);
  PutResumeValue(&out, bits);
  PutResumeValue(&out, state.randomState);
  PutResumeValue(&out, state.randomIncrement);
  // With either list filled both counts are written, one possibly 0, since the reader expects the
  // pair.
  if (state.trail.empty() && state.followers.empty()) return out;
  const std::size_t points = std::min(state.trail.size(), Game2DResumeState::kMaxTrail);
  PutResumeValue(&out, static_cast<std::uint8_t>(points));
  for (std::size_t i = 0; i < points; ++i) PutResumePoint(&out, state.trail[i]);
  const std::size_t followers = std::min(state.followers.size(), Game2DResumeState::kMaxFollowers);
  PutResumeValue(&out, static_cast<std::uint8_t>(followers));
  for (std::size_t i = 0; i < followers; ++i) {
    PutResumePoint(&out, state.followers[i].at);
    // Masked to 0..3, because the decoder drops the whole tail for a larger facing; 5 is written
    // as 1.
    PutResumeValue(&out, static_cast<std::uint8_t>(state.followers[i].facing & 3));
  }
  return out;
}

bool DecodeGame2DResumeState(const std::uint8_t* data, std::size_t size, Game2DResumeState* out) {
  // Three bytes are the version and the mode, the least worth reading.
  if (data == nullptr || size < 3 || out == nullptr) return false;
  ResumeReader in{data, size};
  Game2DResumeState state;
  state.version = in.Take<std::uint16_t>();
  if (state.version != 1) return false;
  state.mode = in.Take<std::uint8_t>();
  state.stageScript = in.TakeText();
  state.mapName = in.TakeText();
  state.place = in.TakeText();
  state.hp = static_cast<std::int32_t>(in.Take<std::uint32_t>());
  state.lives = static_cast<std::int32_t>(in.Take<std::uint32_t>());
  state.score = static_cast<std::int32_t>(in.Take<std::uint32_t>());
  std::uint32_t count = 0;
  // An empty text still takes the 4 bytes of its length, hence the least size.
  if (!in.TakeCount(Game2DResumeState::kMaxUsedObjects, 4, &count)) return false;
  state.usedObjects.reserve(count);
  // A text that fails ends the loop; the next TakeCount then returns false because ok is cleared.
  for (std::uint32_t i = 0; i < count && in.ok; ++i) state.usedObjects.push_back(in.TakeText());
  // 9 is the size of one edit: 1 + 2 + 2 + 4 bytes. TakeCount has thus assured the bytes of the
  // whole list, and the loop needs no check of its own.
  if (!in.TakeCount(Game2DResumeState::kMaxTileEdits, 9, &count)) return false;
  state.tileEdits.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Game2DTileEdit edit;
    edit.layer = in.Take<std::uint8_t>();
    edit.x = in.Take<std::uint16_t>();
    edit.y = in.Take<std::uint16_t>();
    edit.value = in.Take<std::uint32_t>();
    state.tileEdits.push_back(edit);
  }
  if (!in.ok) return false;
  const std::uint64_t bits = in.Take<std::uint64_t>();
  state.randomState = in.Take<std::uint64_t>();
  state.randomIncrement = in.Take<std::uint64_t>();
  if (!in.ok) return false;
  // Not an infinity or NaN (exponent all ones) and not below 0 (-0.0 is 0).
  if (((bits >> 52) & 0x7FF) == 0x7FF) return false;
  std::memcpy(&state.elapsedSeconds, &bits, sizeof bits);
  if (state.elapsedSeconds < 0) return false;
  // The party behind an RPG player; a tail that does not read leaves the
  // followers to stand on the player, as before they were kept.
  if (in.Left() > 0) {
    // Collected apart from the state, so that a tail failing halfway leaves no partial party.
    std::vector<Game2DResumePoint> trail;
    std::vector<Game2DResumeFollower> followers;
    const std::uint8_t points = in.Take<std::uint8_t>();
    // A count above the limit skips the loop without clearing ok; the test after both lists
    // refuses it.
    for (std::uint8_t i = 0; i < points && points <= Game2DResumeState::kMaxTrail && in.ok; ++i) {
      trail.push_back(in.TakePoint());
    }
    const std::uint8_t count = in.Take<std::uint8_t>();
    for (std::uint8_t i = 0; i < count && count <= Game2DResumeState::kMaxFollowers && in.ok; ++i) {
      Game2DResumeFollower follower;
      follower.at = in.TakePoint();
      follower.facing = in.Take<std::uint8_t>();
      if (follower.facing > 3) in.ok = false;
      followers.push_back(follower);
    }
    if (in.ok && points <= Game2DResumeState::kMaxTrail && count <= Game2DResumeState::kMaxFollowers) {
      // Trail and followers are taken together or not at all.
      state.trail = std::move(trail);
      state.followers = std::move(followers);
    }
  }
  *out = std::move(state);
  return true;
}

}  // namespace torvex
