// The records every emote part shares: a definition (EmoteDef), a shown
// emote (EmoteInstance), the process-wide stores of shown emotes and of
// definitions, the table of character stands seen by the last composition,
// and the name tables of source kinds, anchors, animation kinds and layers.
// Main thread only; the stores have no locks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::emote {

class EmoteHost;

enum class EmoteSourceKind : std::uint8_t { Shape = 0, Image = 1, Anime = 2, Motion = 3 };

enum class EmoteAnchor : std::uint8_t {
  Head = 0, HeadL, HeadR, Face, Eyes, Cheek, Mouth, SideL, SideR, Chest, Over, Center
};

enum class EmoteAnimKind : std::uint8_t {
  None = 0, Pop, Bounce, Shake, Pulse, Tremble, Float, Spin, Sway, Blink, Fade, Drop
};

enum class EmoteLayer : std::uint8_t { Chara = 0, Front = 1, Top = 2 };

enum class EmoteTargetKind : std::int32_t { Position = 0, Chara = 1, FaceWindow = 2, Cutin = 3 };

inline constexpr std::size_t kMaxEmoteDefs = 512;
inline constexpr std::size_t kMaxShownEmotes = 48;
inline constexpr std::size_t kMaxEmoteImages = 16;
inline constexpr int kCharaRectSlots = 64;

struct EmoteDef {
  std::string name;
  EmoteSourceKind kind = EmoteSourceKind::Shape;
  std::string shape;  ///< canonical preset name
  std::vector<std::string> images;
  std::int32_t frameMs = 120;
  std::string model;
  std::string path;
  std::string motion;
  std::string fallback;  ///< canonical preset name drawn when the image or model cannot be used
  std::uint32_t color = 0;  ///< ARGB; 0 = the preset's own colour
  std::uint32_t edge = 0;
  bool hasEdge = false;  ///< with edge 0: no outline
  float size = 96;
  float scale = 1.0f;
  EmoteAnchor anchor = EmoteAnchor::Head;
  float dx = 0, dy = 0;
  std::array<EmoteAnimKind, 3> anims{EmoteAnimKind::Pop, EmoteAnimKind::None, EmoteAnimKind::None};
  std::int32_t animCount = 1;
  std::int32_t periodMs = 0;  ///< 0: each kind's default period
  std::int32_t loop = 1;      ///< 0: repeat for the whole display time
  std::int32_t timeMs = 1500;  ///< 0: until cleared
  std::string se;
  EmoteLayer layer = EmoteLayer::Front;

  /// Applies one definition key; on failure the record may be partly changed
  /// and `error` holds the message.
  bool SetKey(std::string_view key, std::string_view value, std::string* error);
};

struct EmoteInstance {
  std::string id;
  EmoteDef def;
  EmoteSourceKind sourceKind = EmoteSourceKind::Shape;
  std::string targetName;
  EmoteTargetKind targetKind = EmoteTargetKind::Position;
  std::int32_t charaSlot = -1;
  std::int32_t cutinNumber = 0;
  float x = 640, y = 360;
  double createdAtMs = 0;
  double startAtMs = 0;
  bool started = false;
  bool seenWithChara = false;
  double charaLostAtMs = 0;
  std::uint32_t texture = 0;  ///< owned by the texture cache
  std::int32_t textureW = 0, textureH = 0;
  std::vector<std::uint32_t> frameTextures;
  std::int32_t modelInstance = 0;
  bool modelShown = false;
  bool renderLayerApplied = false;
  bool muted = false;
  bool waitText = false;
  bool textIncomplete = false;
  std::vector<std::string> savedArgs;
  bool textureLost = false;
};

struct EmoteTexture {
  std::uint32_t id = 0;
  std::int32_t width = 0, height = 0;
};

/// The shown emotes and the host they reach the engine through.
class EmoteRegistry final {
 public:
  static EmoteRegistry& Instance();

  std::vector<EmoteInstance> shown;  ///< show order, oldest first, at most 48
  EmoteHost* host = nullptr;
  std::map<std::string, EmoteTexture> textureCache;
  std::map<std::string, bool> modelCache;  ///< "anime:" / "motion:" + model name
  std::int32_t idCounter = 0;
};

struct EmoteAnchorRect {
  float x = 0, y = 0, w = 0, h = 0;  ///< image pixels
};

/// Named definitions (at most 512) and anchor rectangles.
class EmoteDefStore final {
 public:
  static EmoteDefStore& Instance();

  std::map<std::string, EmoteDef> defs;  ///< by lower-case name
  std::map<std::string, EmoteAnchorRect> anchorRects;
};

struct CharaRect {
  bool shown = false;
  float x = 0, y = 0;  ///< design-screen top-left of the stand picture
  float drawnW = 0, drawnH = 0;
  std::int32_t imageW = 1, imageH = 1;
  std::string imageName;
};

/// The character stands drawn by the last composition, by layer number.
class CharaRectTable final {
 public:
  static CharaRectTable& Instance();
  /// Marks every slot as not shown; the composition fills the stands it draws.
  void BeginFrame();

  std::array<CharaRect, kCharaRectSlots> slots;
};

/// Trimmed, lower-cased names; -1 for a name outside the table.
int ParseEmoteSourceKind(std::string_view text);
int ParseEmoteAnchor(std::string_view text);
int ParseEmoteAnimKind(std::string_view text);
/// The kind's period when a definition gives none; 0 for None, Fade and others.
std::int32_t DefaultAnimPeriodMs(EmoteAnimKind kind);
/// An image, model or sound name an emote may load: 1..260 bytes, not rooted,
/// no "..", no ":" and no control byte.
bool IsSafeEmoteAssetPath(std::string_view path);

}  // namespace torvex::emote
