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

/// The 2D games' sound effects: files defined under short names, played
/// once at a volume (0..1) and pan (-1..1), as voices that can be stopped,
/// and the length of each.
class IGame2DSePlayer {
 public:
  virtual ~IGame2DSePlayer() = default;
  /// Defines the name for the file; false when either is empty.
  virtual bool Define(const std::string& name, const std::string& file) = 0;
  /// PlayVoice without its handle: true when the sound started.
  virtual bool Play(const std::string& name, float volume, float pan) = 0;
  /// Forgets every definition and unloads the sounds.
  virtual void UnloadAll() = 0;
  /// Plays the defined file (an undefined name as a file); a handle above
  /// 0 for a voice of the audio engine, 0 for a sound without a handle, -1
  /// when nothing started.
  virtual std::int32_t PlayVoice(const std::string& name, float volume, float pan) = 0;
  /// Stops a voice PlayVoice handed out; nothing for handles of 0 or less.
  virtual void StopVoice(std::int32_t handle) = 0;
  /// The defined sound's length in seconds, -1 when it is not known.
  virtual float Length(const std::string& name) = 0;
  /// Whether a play of the name has a sound to play: a defined name, or a
  /// file the sound system finds under it; `place` is where it looked.
  virtual bool Finds(const std::string& name, std::string* place) {
    place->clear();
    return !name.empty();
  }
};

/// How the sound-effect player reaches the engine's sound; the composition
/// root installs them. An empty function: no audio engine for that step.
struct Game2DSoundHooks {
  /// The path the sound system opens for a file of the SE folder.
  std::function<std::string(const std::string& file)> resolveSePath;
  /// True for a file the audio engine plays itself (.wav, .ogg, .opus).
  std::function<bool(const std::string& path)> engineFile;
  /// Loads the audio library the file's codec needs, when it needs one.
  std::function<void(const std::string& path)> prepareCodec;
  /// The audio engine's calls: length in whole ms (-1 unknown), preload,
  /// a voice at volume 0..100 and pan -100..100 (its id, -1 or 0 when it
  /// did not start), stop a voice, unload one sound, unload all.
  std::function<std::int32_t(const std::string& path)> lengthMs;
  std::function<void(const std::string& path)> preload;
  std::function<std::int32_t(const std::string& path, std::int32_t volume, std::int32_t pan)> playVoice;
  std::function<void(std::int32_t id)> stopVoice;
  std::function<void(const std::string& path)> unload;
  std::function<void()> unloadAll;
  /// Any other file through the sound system's SE channel (no loop, centre).
  std::function<bool(const std::string& file)> playOther;
  /// Whether the sound system finds a file for the name, and where it
  /// looked (the path it would open).
  std::function<bool(const std::string& name, std::string* place)> findFile;
};
void SetGame2DSoundHooks(Game2DSoundHooks hooks);

/// The engine's sound-effect player: per exact name the file given to
/// Define and, for the audio engine's files, the length in seconds.
class Game2DSePlayerWin final : public IGame2DSePlayer {
 public:
  bool Define(const std::string& name, const std::string& file) override;
  bool Play(const std::string& name, float volume, float pan) override;
  void UnloadAll() override;
  std::int32_t PlayVoice(const std::string& name, float volume, float pan) override;
  void StopVoice(std::int32_t handle) override;
  float Length(const std::string& name) override;
  bool Finds(const std::string& name, std::string* place) override;
  const std::unordered_map<std::string, std::string>& Aliases() const { return m_aliases; }

 private:
  std::unordered_map<std::string, std::string> m_aliases;
  std::unordered_map<std::string, float> m_lengths;
};

/// The music track's state as the genre plug-ins read it: the position in
/// ms (-1 while none can be told yet) and four fields this engine fills
/// with 1, 1, 0 and 0.
struct Game2DMusicStatus {
  std::int32_t positionMs = -1;
  std::uint8_t ready = 0;
  std::uint8_t valid = 0;
  std::int32_t reserved = 0;
  std::uint8_t ended = 0;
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
  virtual IGame2DSePlayer* SePlayer() = 0;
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
  /// The genre plug-in's music track: one BGM played once at tempo 1 and
  /// pitch 0, replacing the BGM (whose name is forgotten); false for an
  /// empty name or a track that does not start.
  virtual bool PlayMusic(const std::string& name, bool start_paused) = 0;
  virtual bool PauseMusic() = 0;
  virtual bool ResumeMusic() = 0;
  virtual bool SeekMusic(std::int32_t ms) = 0;
  /// False while no music track is active.
  virtual bool MusicStatus(Game2DMusicStatus* status) = 0;
  /// Ends the track and gives back the tempo and pitch in force before it.
  virtual void EndMusic() = 0;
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
  /// The engine's UI font family, as the title screen's texts use it.
  std::function<std::string()> uiFontFamily;
  /// Shows a short notice card to the player, as the story's own notices.
  std::function<void(const std::string& text)> showNotice;
};
void SetGame2DScreenHooks(Game2DScreenHooks hooks);
/// Tells the player something went wrong where the log alone would say it
/// (a refused save, a saved game that cannot be built again): the story's
/// notice card, over whichever 2D mode runs. Nothing without the hook.
void ShowGame2DNotice(const std::string& text);

/// How the platform reaches the engine's BGM; the composition root
/// installs them. Empty functions: no BGM plays.
struct Game2DBgmHooks {
  /// The name of the BGM the sound system remembers as playing.
  std::function<std::string()> rememberedName;
  std::function<void()> forgetName;
  /// The loop flag the next start reads (and the playing player's loop).
  std::function<void(bool loop)> setLoop;
  /// The next start begins silent (or not, after a start that failed).
  std::function<void()> startSilent;
  std::function<void()> clearSilent;
  std::function<bool(const std::string& name)> play;
  /// Silent at once, then up to full level over ms.
  std::function<void(std::int32_t ms)> fadeIn;
  /// Stops the player at once; the remembered name stays.
  std::function<void()> stopPlayer;
  std::function<std::int32_t()> positionMs;
  /// Fades the level to volume / 100 over ms from the level now, and
  /// applies it.
  std::function<void(std::int32_t volume, std::int32_t ms)> volumeFade;
  // For the music track.
  /// The loop flag alone (the playing player keeps its loop).
  std::function<bool()> loopFlag;
  std::function<void(bool loop)> setLoopFlag;
  /// The BGM tempo (1 normal) and pitch (semitones) in force; setting them
  /// sends them to the playing BGM.
  std::function<double()> tempo;
  std::function<int()> pitch;
  std::function<void(double tempo, int pitch)> setTempoPitch;
  std::function<bool()> pause;
  std::function<bool()> resume;
  std::function<bool(std::int32_t ms)> seek;
  /// True when the BGM plays on the audio engine rather than the audio
  /// library's players.
  std::function<bool()> onEngine;
  /// On the audio engine: silent, seek to ms, paused, then the level back;
  /// the seek's answer (false without an engine).
  std::function<bool(std::int32_t ms)> seekPausedOnEngine;
  /// Milliseconds of the system clock.
  std::function<std::uint64_t()> nowMs;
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
  IGame2DSePlayer* SePlayer() override { return &m_se_player; }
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
  bool PlayMusic(const std::string& name, bool start_paused) override;
  bool PauseMusic() override;
  bool ResumeMusic() override;
  bool SeekMusic(std::int32_t ms) override;
  bool MusicStatus(Game2DMusicStatus* status) override;
  void EndMusic() override;
  bool MusicActive() const { return m_music_active; }
  bool MusicPaused() const { return m_music_paused; }

 private:
  double m_saved_tempo = 1.0;
  int m_saved_pitch = 0;
  bool m_hold_position = false;
  std::uint64_t m_music_clock = 0;
  bool m_music_active = false;
  bool m_music_paused = false;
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
