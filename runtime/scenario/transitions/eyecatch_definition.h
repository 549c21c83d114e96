// Eyecatch definitions: the `eyecatch 1` file format and its record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct EyecatchKey {
  std::int32_t start_ms = 0;
  std::int32_t end_ms = 0;
  double start_value = 0.0;
  double end_value = 0.0;
  std::int32_t curve = 0;  ///< 0 linear, 1 smooth, 2 in, 3 out, 4 inout
};

struct EyecatchTrack {
  double base = 0.0;
  std::vector<EyecatchKey> keys;

  /// Appends a segment that starts at or after the last one's end; false for
  /// a reversed, overlapping or 65th segment.
  bool AddKey(std::int32_t start_ms, std::int32_t end_ms, double start_value, double end_value,
              std::int32_t curve);
  /// The value at t ms: the base without keys, the first start value before
  /// the first key, the last end value between and after keys.
  double ValueAt(double t) const;
};

struct EyecatchWipe {
  std::string rule;
  std::int32_t start_ms = 0;
  std::int32_t end_ms = 0;
  std::int32_t vague = 64;
  bool direction_in = true;
};

struct EyecatchLayer {
  std::string name;
  std::string picture;
  EyecatchTrack alpha{1.0, {}};
  EyecatchTrack x{0.0, {}};
  EyecatchTrack y{0.0, {}};
  EyecatchTrack scale{1.0, {}};
  std::vector<EyecatchWipe> wipes;

  /// The track by its order: alpha, x, y, scale.
  EyecatchTrack& Track(int index);
  const EyecatchTrack& Track(int index) const;
  void AddWipe(std::string rule, std::int32_t start_ms, std::int32_t end_ms, std::int32_t vague, bool direction_in);
  /// False when a track's last segment or any wipe ends after `time`.
  static bool EndsBy(const EyecatchLayer& layer, std::int32_t time);
};

struct EyecatchDefinition {
  std::int32_t kind = 1;
  std::int32_t width = 1280;
  std::int32_t height = 720;
  std::int32_t length = 0;
  std::int32_t out = -1;
  std::int32_t hold = -1;
  EyecatchLayer group;
  std::vector<EyecatchLayer> parts;

  /// `group` names the group layer, any other name a part; null when none.
  EyecatchLayer* FindPart(std::string_view name);
  /// Adds the entrance and exit of a picture eyecatch to the group layer.
  void AddImageFades(const std::string& rule, std::int32_t vague, std::int32_t in_ms, std::int32_t out_ms);
};

/// Largest definition text that is read.
inline constexpr std::size_t kMaxDefinitionBytes = 65536;

/// Parses an `eyecatch 1` text; `folder` is joined in front of part pictures
/// and of rule paths with a slash. Resets the definition and the error first.
bool ParseEyecatchDefinition(std::string_view text, std::string_view folder, EyecatchDefinition& definition,
                             std::string& error);
/// Finds, reads and parses the definition called `name` in the eyecatch folder.
bool LoadEyecatchDefinition(std::string_view name, EyecatchDefinition& definition, std::string& error);
/// The configured eyecatch folder, or "data1/eyecatch".
std::string EyecatchFolder();

}  // namespace torvex
