// The state of a 2D game paused for a conversation, as a save keeps it so
// that loading the save can build the game again. Its byte form (all
// integers little-endian, a string is a u32 byte count and the bytes):
//
//   u16 version (1)  u8 mode
//   str stageScript  str mapName  str place      (each at most 4096 bytes)
//   i32 hp  i32 lives  i32 score
//   u32 count (<= 65536), count x str            usedObjects
//   u32 count (<= 1048576), count x {u8 layer (255: collision), u16 x,
//                                    u16 y, u32 value}            tileEdits
//   f64 elapsedSeconds (finite, >= 0)  u64 randomState  u64 randomIncrement
//
// Then, only for an RPG field whose party walks behind the player:
//
//   u8 count (<= 4), count x {f32 x, f32 y}                      trail
//   u8 count (<= 3), count x {f32 x, f32 y, u8 facing (0..3)}    followers
//
// A payload that ends after the random values, or whose tail does not read
// so, has no followers; bytes after the last field are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// One map cell changed while the game ran.
struct Game2DTileEdit {
  /// 255 stands for the collision layer (-1 in the worlds).
  static constexpr std::uint8_t kCollisionLayer = 255;
  std::uint8_t layer = 0;
  std::uint16_t x = 0, y = 0;
  std::uint32_t value = 0;
};

/// A point of the RPG field in field pixels (a foot point).
struct Game2DResumePoint {
  float x = 0, y = 0;
};

/// A party member walking behind the player: where the feet are, and the
/// way the member faces (0 down, 1 left, 2 right, 3 up).
struct Game2DResumeFollower {
  Game2DResumePoint at;
  std::uint8_t facing = 0;
};

struct Game2DResumeState {
  static constexpr std::size_t kMaxText = 4096;
  static constexpr std::size_t kMaxUsedObjects = 0x10000;
  static constexpr std::size_t kMaxTileEdits = 0x100000;
  static constexpr std::size_t kMaxTrail = 4;
  static constexpr std::size_t kMaxFollowers = 3;

  std::uint16_t version = 1;
  /// 1 platform, 2 rpg, 3 tactics, 4 free.
  std::uint8_t mode = 1;
  std::string stageScript;
  std::string mapName;
  /// Platform: the last checkpoint; tactics: the battle.
  std::string place;
  std::int32_t hp = 0, lives = 0, score = 0;
  /// "map/object" keys of objects used up.
  std::vector<std::string> usedObjects;
  /// In the order of their first change.
  std::vector<Game2DTileEdit> tileEdits;
  double elapsedSeconds = 0;
  std::uint64_t randomState = 0, randomIncrement = 0;
  /// RPG field: the player's last foot points, newest first, and the party
  /// members who walk them behind the player.
  std::vector<Game2DResumePoint> trail;
  std::vector<Game2DResumeFollower> followers;

  /// Adds a cell change of a world layer (-1 collision, 0..254 drawn);
  /// false, nothing added, for another layer or a coordinate outside
  /// 0..65535.
  bool AddTileEdit(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value);
};

/// The layer of the worlds an edit stands for (-1 for the collision layer).
inline std::int32_t WorldLayerOf(const Game2DTileEdit& edit) {
  return edit.layer == Game2DTileEdit::kCollisionLayer ? -1 : edit.layer;
}

/// The byte form; texts longer than 4096 bytes and lists beyond their
/// limits are cut.
std::vector<std::uint8_t> EncodeGame2DResumeState(const Game2DResumeState& state);
/// Reads the byte form into `*out`; false, `*out` unchanged, for a payload
/// that is cut short, of another version, over a limit or with a play time
/// that is not a finite number >= 0 (a followers' tail that does not read
/// is left out).
bool DecodeGame2DResumeState(const std::uint8_t* data, std::size_t size, Game2DResumeState* out);

}  // namespace torvex
