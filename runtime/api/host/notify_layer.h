// The notification strip: texts queued by the system are shown one at a time,
// each for a time that grows with its length, and fade out afterwards. Its
// texture is dropped and made again when the render device was re-created.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace torvex {

/// A texture an animator made, with the device generation it belongs to.
struct AnimatorTexture {
  std::int32_t id = 0;
  std::int32_t width = 0, height = 0;
  std::uint32_t generation = 0;
  bool ValidFor(std::uint32_t device_generation) const { return id > 0 && generation == device_generation; }
};

class NotifyLayer final {
 public:
  /// Draws `text` at `opacity` into `texture`: updates it in place when it is
  /// valid, else makes a new one (id 0 on failure) and stamps the generation.
  using Painter = std::function<void(const std::string& text, float opacity, AnimatorTexture* texture)>;
  /// Releases a texture id.
  using Releaser = std::function<void(std::int32_t id)>;

  static constexpr std::uint64_t kFadeInMs = 200;
  static constexpr std::uint64_t kTailMs = 400;  ///< fade-out after the shown time
  /// 60 ms per UTF-16 unit plus 2500 ms, at most 7000 ms.
  static std::uint64_t ShowMsFor(const std::string& text);

  void Push(std::string text);
  /// Advances the strip; answers whether a text started or ended (the frame
  /// is then recomposed).
  bool Update(std::uint64_t now_ms, std::uint32_t device_generation, const Painter& paint,
              const Releaser& release);
  /// Drops the queue and the shown text.
  void Clear(const Releaser& release);

  bool showing() const { return m_showing; }
  const std::string& text() const { return m_text; }
  float opacity() const { return m_opacity; }
  const AnimatorTexture& texture() const { return m_texture; }
  std::size_t queued() const { return m_queue.size(); }

 private:
  float OpacityAt(std::uint64_t now_ms) const;

  std::deque<std::string> m_queue;
  bool m_showing = false;
  std::string m_text;
  std::uint64_t m_startMs = 0, m_showMs = 0;
  float m_opacity = 0.0f;
  float m_paintedOpacity = -1.0f;
  AnimatorTexture m_texture;
};

NotifyLayer& GetNotifyLayer();
/// The frame tick's step: the process-wide strip under the render core's
/// device generation; recomposes on a start or end unless the title is
/// shown (the title composes notifications itself).
void TickNotifyLayer();

}  // namespace torvex
