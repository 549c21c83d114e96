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

/// One texture emote as the composition draws it: centred on (x, y) in the
/// 1280x720 design space.
struct EmoteDrawItem {
  std::uint32_t texture = 0;
  float x = 0, y = 0;
  float w = 0, h = 0;
  float rotation = 0;  ///< radians
  float alpha = 1;
};

/// The shown emotes, their texture cache and the host they reach the engine
/// through.
class EmoteRegistry final {
 public:
  static EmoteRegistry& Instance();

  // Texture cache. Textures are released only by the trim, never while a
  // shown emote (or the one being loaded) uses them.
  /// The texture of one image file; 0 when it cannot be loaded or the name
  /// is refused. Width and height are written only on success.
  std::uint32_t GetImageTexture(const std::string& name, std::int32_t* width, std::int32_t* height);
  /// The texture of a rasterised preset shape of side x side pixels.
  std::uint32_t GetShapeTexture(const std::string& shape, std::uint32_t color, std::uint32_t edge, bool noEdge,
                                int side, std::int32_t* width, std::int32_t* height);
  /// From 96 entries on, releases unused entries in key order down to 47.
  void TrimTextureCache();
  /// Forgets every texture id (the device took them) and marks the shape
  /// and image emotes for a reload in the next update.
  void ReloadAfterDeviceLoss();

  // Placement and upkeep.
  /// Loads the textures of a shape or image emote (an image emote without
  /// its first image falls back to a shape); notes go to `info`.
  bool LoadVisual(EmoteInstance& instance, std::string* info);
  /// The design point the emote hangs at and an opacity factor inherited
  /// from a cut-in; false while its target is not on screen.
  bool ComputeAnchorPoint(const EmoteInstance& instance, float* x, float* y, float* alpha);
  /// The picture of the emote at `nowMs`; false before it starts or while
  /// it cannot be placed.
  bool ComputeDrawItem(const EmoteInstance& instance, double nowMs, bool animEnabled, float flashStrength,
                       EmoteDrawItem* item, float* alphaFactor);
  /// Appends the visible texture emotes of the layer, in show order.
  void CollectDrawItems(EmoteLayer layer, double nowMs, bool animEnabled, float flashStrength,
                        std::vector<EmoteDrawItem>* out);
  /// Removes emotes whose character stand has been away for 200 ms.
  void ReapCharaEmotes(double nowMs);
  /// Removes the emotes matching id (empty: any) and target (empty: any);
  /// answers how many went.
  std::int32_t RemoveMatching(const std::string& id, const std::string& target);
  /// Removes every shown emote; the textures stay cached.
  void Clear();
  /// Removes the emote at `index` keeping the others' order; answers index.
  /// Its model instance and textures are the caller's business.
  std::size_t EraseAt(std::size_t index);
  /// Destroys the emote's model instance, then erases it.
  void RemoveAt(std::size_t index);
  /// True when a shown emote has exactly this id.
  bool IsShown(const std::string& id) const;
  /// Once per frame: starts, sounds, expiry, lost targets, texture reloads
  /// and model transforms. False when no emote was shown.
  bool Update(double nowMs, bool animEnabled, float flashStrength);

  std::vector<EmoteInstance> shown;  ///< show order, oldest first, at most 48
  EmoteHost* host = nullptr;
  std::map<std::string, EmoteTexture> textureCache;
  std::map<std::string, bool> modelCache;  ///< "anime:" / "motion:" + model name
  std::int32_t idCounter = 0;

 private:
  bool UsesTexture(std::uint32_t id) const;
  void StoreTexture(const std::string& key, const EmoteTexture& entry);
  void DestroyModel(EmoteInstance& instance);

  /// The emote whose textures are being loaded before it joins `shown`:
  /// the trim spares them too.
  const EmoteInstance* m_loading = nullptr;
};

struct EmoteAnchorRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;  ///< image pixels
};

inline constexpr std::size_t kMaxAnchorRects = 256;

/// Named definitions (at most 512) and anchor rectangles (at most 256).
class EmoteDefStore final {
 public:
  static EmoteDefStore& Instance();

  /// Declares or replaces the rectangle of a picture folder or name; w or h
  /// of 0 or less removes it. A new key past 256 is ignored.
  void SetAnchorRect(std::string_view key, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  /// The exact key, else the longest key that is the name's prefix up to a
  /// "_" or "/".
  bool LookupAnchorRect(std::string_view name, EmoteAnchorRect* rect) const;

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
  /// Records a stand drawn this frame; ignored outside 0..63 or for an
  /// empty drawn size.
  void SetSlot(int slot, float x, float y, float w, float h, std::int32_t imageW, std::int32_t imageH,
               const std::string& imageName);
  /// The first shown slot whose picture (after its last folder) is the name
  /// or the name followed by "_" or "-"; -1 when none.
  int FindSlotByName(std::string_view name) const;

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
