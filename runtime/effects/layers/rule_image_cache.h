// Rule images: the grey pictures whose brightness orders a rule reveal (dark
// pixels first). One process-wide cache holds up to 4 pictures loaded from
// the game data (least recently used evicted) and up to 16 pictures that the
// program generates under names beginning with '@'. The cache owns every
// texture; layers, snapshots and FX items only borrow the ids. A texture that
// one of them still draws through is pinned: it is never evicted, and when
// its entry is removed the release waits until nothing holds it any more.
// Main thread only, no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class RuleImageCache final {
 public:
  static RuleImageCache& Instance();

  /// The texture of a registered '@' picture or of a rule file (loaded on
  /// demand, evicting the least recently used unpinned one past 4); 0 when
  /// none. Width and height are given where asked.
  std::int32_t GetTexture(std::string_view name, std::int32_t* width = nullptr, std::int32_t* height = nullptr);
  /// Adds a generated picture (a registration of the same name is replaced;
  /// past 16 the oldest goes).
  void Register(std::string_view name, std::int32_t texture, std::int32_t width, std::int32_t height);
  /// Drops the first registered entry of exactly that name; the loaded list
  /// is not searched.
  void Remove(std::string_view name);
  /// Releases the textures of dropped entries that are no longer pinned.
  void ReleaseUnpinned();
  /// Empties both lists without releasing anything (the device was lost and
  /// every id is void).
  void Forget();
  /// Releases every texture and empties the cache (the game went back to its
  /// start, or tests).
  void Clear();

  /// Answers whether something still draws through a texture id; installed
  /// at start-up (null: nothing is pinned).
  void SetPinProbe(std::function<bool(std::int32_t)> probe);

  struct Entry {
    std::string name;
    std::int32_t texture = 0, width = 0, height = 0;
    std::uint64_t lastUse = 0;
  };
  const std::vector<Entry>& Registered() const { return m_registered; }
  const std::vector<Entry>& Loaded() const { return m_loaded; }
  std::uint64_t UseCounter() const { return m_use_counter; }

 private:
  bool Pinned(std::int32_t texture) const;
  /// Releases and untracks a dropped texture now, or parks it while pinned.
  void Drop(std::int32_t texture);

  std::vector<Entry> m_registered;
  std::vector<Entry> m_loaded;
  std::vector<std::int32_t> m_parked;
  std::uint64_t m_use_counter = 0;
  std::function<bool(std::int32_t)> m_pin_probe;
};

/// Registers a generated '@' picture from BGRA pixels (stride width x 4);
/// false unless the name begins with '@', pixels are given, both sides are
/// 1..4096 and a texture could be made.
bool RegisterGeneratedRuleImage(std::string_view name, const std::uint8_t* bgra, std::int32_t width,
                                std::int32_t height);
/// Drops a generated picture (RuleImageCache::Remove).
void ReleaseRuleImage(std::string_view name);

/// Finds a rule file (the rule folder first for a bare name, see the
/// candidates below), decodes and uploads it; false with all outputs 0.
bool LoadRuleImage(std::string_view name, std::int32_t* texture, std::int32_t* width, std::int32_t* height);
/// The paths LoadRuleImage tries, in order: with an extension, rule
/// folder/name (only without a path) and then the name; without one, the
/// same with the configured image extension added (none when no extension
/// is configured).
std::vector<std::string> RuleImageCandidates(std::string_view name);
/// The configured folder of the resource kind "rule", else "data7/rule".
std::string RuleFolder();

/// The popup transition kind of Screen.setPopup: spaces, '-' and '_' dropped,
/// letters folded; "fade" 0, "slide" 1, "scale" 2, anything else 3.
int ParsePopupTransitionKind(std::string_view text);

}  // namespace torvex
