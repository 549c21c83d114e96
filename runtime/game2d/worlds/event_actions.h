// Event-action lists: one line of author text such as
// "score 100; drop coin 0.5" bound to an event name, parsed once and run by
// the world or host that owns the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {

enum EventActionKind : std::int32_t {
  kEventScore = 0,
  kEventDrop = 1,
  kEventSound = 2,
  kEventParticle = 3,
  kEventShake = 4,
  kEventFlag = 5,
  kEventTimeline = 6,
  kEventReturn = 7,
  kEventAdd = 8,
  kEventHeal = 9,
  kEventTile = 10,
  kEventCheckpoint = 11,
  kEventHitStop = 12,
  kEventSlow = 13,
};

inline constexpr std::uint32_t kEventTileFlipH = 1u << 30;
inline constexpr std::uint32_t kEventTileFlipV = 1u << 31;

struct EventAction {
  std::int32_t kind = kEventScore;
  std::string text;
  float valueA = 0.0f;
  float valueB = 0.0f;
  std::uint32_t tileValue = 0;
};

/// Event name (byte for byte) to its actions in the order they were added.
using EventActionMap = std::unordered_map<std::string, std::vector<EventAction>>;

/// Longest action text read; a longer one is refused whole.
inline constexpr std::size_t kMaxEventActionTextBytes = 64u << 10;

/// Appends the actions of `text` that parse to the list of `eventName`
/// (created even when none parses). Messages of bad segments are appended to
/// `errors`, joined by "; ". True when every non-empty segment parsed.
bool ParseEventActionList(EventActionMap& map, const std::string& eventName,
                          const std::string& text, std::string& errors);

void ClearEventActions(EventActionMap& map);

/// An action's amount as the whole number it adds (score, hit points):
/// rounded half away from zero, limited to the 32-bit range, 0 when it is
/// not a number.
std::int32_t RoundEventAmount(float value);

/// Decodes a sound action's text: name, then optional tab-separated volume
/// and pan (volume 1 and pan 0 when absent or unreadable).
void SplitSoundArgs(const std::string& soundText, std::string& name, float& volume, float& pan,
                    bool& hasVolume, bool& hasPan);

}  // namespace torvex
