// GraphicsManager: a process-wide, reference-counted texture cache by image
// path with a flat function interface for sprite drawing. Nothing in the
// runtime initialises it, so the flat interface answers as uninitialised.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

class ImageTextureSink;

/// Argument of GraphicsManager_DrawSprite.
struct GraphicsManagerDrawRecord {
  int texture_id = 0;
  float dst_x = 0, dst_y = 0, dst_width = 0, dst_height = 0;
  float src_u0 = 0, src_v0 = 0, src_u1 = 1, src_v1 = 1;  ///< fractions of the texture size
  float scale_x = 1, scale_y = 1;
  float opacity = 1;
  std::int32_t colour = -1;  ///< -1 = white
};

class GraphicsManager final {
 public:
  static GraphicsManager& Instance();

  /// Starts the manager over a texture owner (tests and a future start-up
  /// step); null leaves it uninitialised.
  void Initialize(ImageTextureSink* sink);
  /// Forgets every path and the texture owner.
  void Shutdown();
  bool IsInitialized();

  /// A texture for a disk or "pack:///" path; repeated loads share one id.
  int CreateTextureFromFile(const std::string& path);
  /// Drops one reference; the last one releases the texture.
  void ReleaseTexture(int id);
  /// Decodes common-format bytes and uploads them; 0 on failure.
  int DecodeCommonFormat(const std::uint8_t* data, std::size_t size);
  /// Always false with 0 sizes (no size table is kept).
  bool GetTextureSize(int id, int* width, int* height);
  /// The pack entry name of a path below the executable's folder (starting
  /// with the separator), or empty.
  std::string ExeRelativePackPath(std::string_view path);

  void SetFilterMode(int mode);
  int FilterMode();

 private:
  GraphicsManager() = default;
  ~GraphicsManager();
  int Upload(const std::vector<std::uint8_t>& pixels, int width, int height, int stride);

  std::mutex m_lock;
  bool m_initialised = false;
  ImageTextureSink* m_sink = nullptr;
  std::unordered_map<std::string, int> m_path_to_id;
  std::unordered_map<int, int> m_id_refs;
  int m_filter_mode = 0;
};

// Flat entry points.
int GraphicsManager_LoadTexture(const std::string& path);
void GraphicsManager_ReleaseTexture(int id);
void GraphicsManager_DrawSprite(const GraphicsManagerDrawRecord* record);
/// No effect; answers its last argument.
std::int32_t GraphicsManager_DrawSpriteAt(int id, float x, float y, float width, float height, float angle,
                                          float opacity, std::int32_t colour);
/// -3 while uninitialised, else -1 with both sizes 0.
int GraphicsManager_GetTextureSize(int id, int* width, int* height);
/// Stores 0 for 0, 2 for 2, 1 for anything else.
void GraphicsManager_SetFilterMode(int mode);

}  // namespace torvex
