// What the animation libraries draw: the render callbacks they call during a
// pass, the draw lists those fill (a main list and render layers 1..3 per
// library), the comparison with what is shown that keeps an idle character
// from rebuilding the frame, the per-frame passes, and the conversion of the
// shown lists into window sprites for the compositor. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

/// One sprite of the character animation library, design space (1280x720).
struct AnimeDrawItem {
  std::int32_t texture = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float rotation = 0;  ///< radians about the sprite centre
  float opacity = 1;
  bool operator==(const AnimeDrawItem&) const = default;
};

/// One quad of the mesh motion library, design space.
struct MotionDrawItem {
  std::int32_t texture = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float opacity = 1;
  bool operator==(const MotionDrawItem&) const = default;
};

/// The leading fields of the sprite record the character animation library
/// hands to its draw callback; it writes more after these.
struct AnimeSpriteRecord {
  std::int32_t texture = 0;
  float x = 0, y = 0;           ///< the anchor point
  float width = 0, height = 0;  ///< 0 or less: the texture's own size
  float rotation = 0;
  float scaleX = 1, scaleY = 1;  ///< only the absolute values count
  float opacity = 1;
  std::int32_t reserved = -1;
  float anchorX = 0.5f, anchorY = 0.5f;  ///< fractions of the scaled size
};

/// The callbacks handed to Anime_Init, in the library's order.
struct AnimeRenderCallbacks {
  std::int32_t (*loadTexture)(const char16_t* name);
  void (*releaseTexture)(std::int32_t id);
  std::int32_t (*getTextureSize)(std::int32_t id, std::int32_t* width, std::int32_t* height);
  void (*drawSprite)(const AnimeSpriteRecord* record);
};

template <typename Item>
struct ModelDrawLists {
  std::vector<Item> pendingMain, shownMain;
  std::array<std::vector<Item>, 3> pendingLayers, shownLayers;  ///< render layers 1, 2, 3
  int currentLayer = 0;                                          ///< 0 = the main list
};

struct AnimeDrawTarget : ModelDrawLists<AnimeDrawItem> {
  std::vector<std::int32_t> ownedTextures;
  std::map<std::int32_t, std::pair<int, int>> textures;  ///< id -> width, height
};

struct MotionDrawTarget : ModelDrawLists<MotionDrawItem> {
  std::vector<std::uint8_t> scratch;  ///< reused for every RGBA to BGRA conversion
  std::vector<std::int32_t> ownedTextures;
  std::unordered_map<std::int32_t, void*> gpuTextures;  ///< ids registered from the GPU renderer
};

/// Copies `height` rows `stride` bytes apart into tightly packed rows,
/// swapping the first and third byte of every pixel (RGBA <-> BGRA).
void CopyRowsSwappingRedBlue(const std::uint8_t* src, int width, int height, std::size_t stride, std::uint8_t* dst);

AnimeDrawTarget& GetAnimeDrawTarget();
MotionDrawTarget& GetMotionDrawTarget();

// Render callbacks.
std::int32_t AnimeLoadTexture(const char16_t* name);
void AnimeReleaseTexture(std::int32_t id);
std::int32_t AnimeGetTextureSize(std::int32_t id, std::int32_t* width, std::int32_t* height);
void AnimeDrawSprite(const AnimeSpriteRecord* record);
std::int32_t MotionCreateTexture(std::int32_t existing, const std::uint8_t* rgba, std::int32_t width,
                                 std::int32_t height, std::int32_t stride);
void MotionReleaseTexture(std::int32_t id);
void MotionDrawQuad(std::int32_t id, float x, float y, float width, float height, float opacity);
std::int32_t MotionRegisterGpuTexture(std::int32_t existing, void* resource, std::int32_t width, std::int32_t height);

/// End one capture: the pending list of the current layer replaces the shown
/// one only when it differs; the current layer returns to 0.
void CommitAnimeDrawList();
void CommitMotionDrawList();
/// Empties pending and shown lists of layers 1..3; true when one was shown.
bool ClearLayerDrawLists(AnimeDrawTarget& target);
bool ClearLayerDrawLists(MotionDrawTarget& target);
/// Empties every list of the family (layers and main); when something was
/// shown, marks the plug-in picture changed and recomposes once.
void ClearModelDrawLists(bool motion);
/// Releases every texture the family owns and empties its lists and maps.
void ReleaseModelDrawTarget(bool motion);

/// The frame's passes, after the libraries were stepped.
void RenderAnimePass();
void RenderMotionPass();
/// The frame tick: steps the initialised libraries by `elapsed_ms`, then
/// runs both passes.
void StepModelLibraries(double elapsed_ms);
/// A scenario wait's own loop: while the main loop is not ticking and an
/// instance exists, steps both libraries (at most 100 ms, 16 on the first
/// call) and runs the passes.
void TickModelLibrariesInWait(double now_ms);

/// The character library's shown list of `layer` (0 the main list, 1..3) as
/// window sprites for a `width` x `height` client; the motion library's lists
/// are placed by MotionLayers::CollectSprites.
void AppendAnimeSprites(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode, int layer);

/// The compositor's stage pass (0 chara, 1 cg, 2 front): the main list of
/// each family whose chosen stage it is (motion with the frame's sampling
/// filter), then render layer stage + 1 of both (motion with filter 1).
struct CompositionFrame;
void ComposeModelStage(const CompositionFrame& frame, int stage);

/// Instance tables of render layers 1..3 (layer 0 removes the entry).
void LayerTableAssign(std::map<int, int>& table, int instance, int layer);
void LayerTableRemove(std::map<int, int>& table, int instance);

/// Debug mode: each missing part image once per run, reported as a notice
/// by the next report.
void RememberMissingPartsImage(const std::string& name);
void ReportMissingPartsAnimeImages();

/// Set when a shown main list changed: the frame shows another plug-in picture.
void PluginPictureChanged();
bool TakePluginPictureChanged();
/// Rebuilds the composed frame (the frame rebuild; a counter in tests).
void RecomposeModelFrame();
void SetModelRecomposeHookForTest(std::function<void()> hook);
/// Forgets lists, textures (without releasing them), tables and reports (tests).
void ResetModelDrawForTest();

}  // namespace torvex
