// The engine's side of the 2D game host: what the host asks of the rest of
// the engine (frame drivers, image and text files, sound effects, the image
// layers its picture is shown on), behind one interface with one
// implementation. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vk2d {
class ISpriteBatch2D;
}

namespace torvex {

class IGame2DFrameDriver;

namespace game2d {

/// The 2D games' sound-effect player: the files the game defined under
/// short names (exact names), and the length of each in seconds.
class Game2DSePlayerWin final {
 public:
  std::unordered_map<std::string, std::string> aliases;
  std::unordered_map<std::string, float> lengths;
};

/// What the 2D game host needs of the engine.
class IGame2DPlatform {
 public:
  virtual ~IGame2DPlatform() = default;
  /// A sprite batch for the game's picture; null when none can be made
  /// here (no display device).
  virtual std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() = 0;
  /// Lets go of a batch this platform made.
  virtual void DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D> batch) = 0;
  /// A frame driver for a run or a key capture; null when none can be made.
  virtual std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() = 0;
  /// An image of the game's data as RGBA rows (straight alpha, width x 4
  /// bytes a row); false (outputs emptied) when it is not found or cannot
  /// be decoded.
  virtual bool LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                             std::int32_t* height) = 0;
  /// A text file of the game's data without a leading UTF-8 byte-order
  /// mark; false (text empty) when it cannot be read.
  virtual bool ReadTextFile(const std::string& name, std::string* text) = 0;
  /// The text (UTF-8) white with a black outline in the engine's UI font
  /// at `size` pixels, as RGBA rows like LoadImageFile; false (outputs
  /// emptied) for an empty text or a size of 0 or less.
  virtual bool RasterizeText(const std::string& text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                             std::int32_t* width, std::int32_t* height) = 0;
  /// The sound-effect player of this platform; null when it has none.
  virtual Game2DSePlayerWin* SePlayer() = 0;
  /// Shows the picture (a texture of the host's, which the layer never
  /// frees) on image layer 0..19; false for another layer or texture 0.
  virtual bool AttachLayer(std::int32_t layer, std::int32_t texture, std::int32_t width, std::int32_t height) = 0;
  /// Takes the picture off the layer, unless the layer shows something
  /// else by now.
  virtual void DetachLayer(std::int32_t layer) = 0;
  /// Recomposes the screen while the layer still shows the picture and no
  /// system UI covers it.
  virtual void RefreshLayer(std::int32_t layer) = 0;
  /// Around a run: the story's message window is hidden while it shows,
  /// and shown again afterwards when it was.
  virtual void SystemUiOff() = 0;
  virtual void SystemUiOn() = 0;
  /// Runs a defined screen in its own loop; the 1-based number of the item
  /// picked in it, 0 when none was.
  virtual std::int32_t ShowScreen(const std::string& name) = 0;
  /// Starts the BGM track, fading in over `fade_ms` (at once below 1); true
  /// without a restart when the same track plays already (names compared
  /// as NormalizeBgmName gives them). False for an empty name or a track
  /// that does not start.
  virtual bool PlayBgm(const std::string& name, std::int32_t fade_ms) = 0;
  /// Stops the BGM at once (a fade-out is the caller's volume fade).
  virtual void StopBgm(std::int32_t fade_ms) = 0;
  /// The BGM playing (empty when none).
  virtual std::string CurrentBgm() = 0;
  /// Its position in milliseconds, -1 when no BGM plays.
  virtual std::int32_t BgmPosition() = 0;
  /// Fades the BGM level to volume (0..100) over fade_ms (at once for 0).
  virtual void SetBgmVolume(std::int32_t volume, std::int32_t fade_ms) = 0;
  /// The key's text in the current language, else in the default one,
  /// else the fallback.
  virtual std::string Localize(const std::string& key, const std::string& fallback) = 0;
  /// The current language code.
  virtual std::string Language() = 0;
};

/// How the platform reaches the story's message window, the composed
/// screen and the defined screens; the composition root installs them.
/// Empty functions: no window, nothing to show.
struct Game2DScreenHooks {
  std::function<bool()> messageWindowVisible;
  /// Shows or hides the message window and repaints it.
  std::function<void(bool visible)> showMessageWindow;
  /// Rebuilds the composed frame from the image layers.
  std::function<void()> recompose;
  /// Runs the defined screen of that name until it is closed.
  std::function<void(const std::string& name)> showScreen;
};
void SetGame2DScreenHooks(Game2DScreenHooks hooks);

/// How the platform reaches the engine's BGM; the composition root
/// installs them. Empty functions: no BGM plays.
struct Game2DBgmHooks {
  /// The name of the BGM the sound system remembers as playing.
  std::function<std::string()> rememberedName;
  std::function<void()> forgetName;
  /// The loop flag the next start reads (and the playing player's loop).
  std::function<void(bool loop)> setLoop;
  /// The next start begins silent.
  std::function<void()> startSilent;
  std::function<bool(const std::string& name)> play;
  /// Silent at once, then up to full level over ms.
  std::function<void(std::int32_t ms)> fadeIn;
  /// Stops the player at once; the remembered name stays.
  std::function<void()> stopPlayer;
  std::function<std::int32_t()> positionMs;
  /// Fades the level to volume / 100 over ms from the level now, and
  /// applies it.
  std::function<void(std::int32_t volume, std::int32_t ms)> volumeFade;
};
void SetGame2DBgmHooks(Game2DBgmHooks hooks);

/// The track a BGM name means: cut at the first '|', backslashes as '/',
/// without the extension of its last part, lower-cased.
std::string NormalizeBgmName(std::string_view name);

/// How the platform reaches the engine's image layers; the composition
/// root installs them. Empty functions: nothing is shown.
struct Game2DLayerHooks {
  std::function<bool(std::int32_t layer, std::int32_t texture, std::int32_t width, std::int32_t height)> show;
  std::function<void(std::int32_t layer)> hide;
  std::function<void(std::int32_t layer)> refresh;
};
void SetGame2DLayerHooks(Game2DLayerHooks hooks);

/// The engine's platform for the 2D games.
class Game2DPlatformWin final : public IGame2DPlatform {
 public:
  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override;
  void DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D> batch) override;
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override;
  bool LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override;
  bool ReadTextFile(const std::string& name, std::string* text) override;
  bool RasterizeText(const std::string& text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                     std::int32_t* width, std::int32_t* height) override;
  Game2DSePlayerWin* SePlayer() override { return &m_se_player; }
  bool AttachLayer(std::int32_t layer, std::int32_t texture, std::int32_t width, std::int32_t height) override;
  void DetachLayer(std::int32_t layer) override;
  void RefreshLayer(std::int32_t layer) override;
  void SystemUiOff() override;
  void SystemUiOn() override;
  std::int32_t ShowScreen(const std::string& name) override;
  bool PlayBgm(const std::string& name, std::int32_t fade_ms) override;
  void StopBgm(std::int32_t fade_ms) override;
  std::string CurrentBgm() override;
  std::int32_t BgmPosition() override;
  void SetBgmVolume(std::int32_t volume, std::int32_t fade_ms) override;
  std::string Localize(const std::string& key, const std::string& fallback) override;
  std::string Language() override;

 private:
  Game2DSePlayerWin m_se_player;
  bool m_message_window_hidden = false;
};

/// The process-wide platform, made on first use and kept, so the tables a
/// game fills survive.
Game2DPlatformWin& GetGame2DPlatform();

/// The name under which an image of the game's data is found: the name as
/// given, then without its data folder ("data2/chara/hero" -> "chara/hero"),
/// each first with the image extension when it has no '.' at all (the name
/// is answered without it; the loader adds it). Empty when neither is found.
std::string ResolveGame2DImageName(const std::string& name);

}  // namespace game2d
}  // namespace torvex
