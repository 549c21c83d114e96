// Notifications: short text cards shown one at a time in the top-right
// corner of the design surface, each for a time that grows with its length,
// then faded out; further texts wait in a short queue. The card is drawn at
// the window's scale and its fade is written into the texture's alpha.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/bind/store_cap.h"

namespace torvex {

struct SystemUiSprite;

class NotifyState final {
 public:
  static constexpr std::size_t kMaxPending = 5;
  /// The notices' caps: the waiting texts (the oldest goes when a sixth
  /// comes) and one text's bytes (a card shows three lines of it).
  static constexpr StoreCap kNoticeCap{"System.notify の通知 1 つ", 0, 65536};

  /// CR becomes a blank, trailing LF and blanks are dropped; an empty text is
  /// dropped; a full queue loses its oldest text.
  void Queue(const std::string& text);
  /// Forgets the waiting texts and ends the shown card at the next tick,
  /// without a fade.
  void Clear();
  /// Starts the next card, writes the fade into the texture, ends a card
  /// after its fade-out (once per frame).
  void Tick();
  /// Adds the card's sprite to a list being composed for that client size.
  void Place(std::vector<SystemUiSprite>* list, int client_width, int client_height);
  /// Draws the card at `scale` and makes its texture.
  bool BuildTexture(float scale);
  /// `pixels` with the alpha bytes scaled by `opacity`, into `fadedPixels`.
  void ApplyAlpha(float opacity);
  /// Fade-in 200 ms, full until `duration_ms`, fade-out 400 ms.
  static float OpacityAt(std::uint64_t elapsed_ms, std::uint64_t duration_ms);
  /// min(7000, 2500 + 60 per UTF-16 unit).
  static std::uint64_t DurationFor(const std::u16string& text);
  /// Drops the card and the queue and releases the texture.
  void Reset();

  std::deque<std::u16string> pending;
  bool active = false;
  std::u16string text;
  std::uint64_t startTick = 0;
  std::uint64_t durationMs = 0;
  std::int32_t textureId = 0;
  std::uint32_t deviceGeneration = 0, textureGeneration = 0;
  int textureWidth = 0, textureHeight = 0;
  float designWidth = 0, designHeight = 0;
  float textureScale = 0;
  float lastAlpha = -1;
  bool hasTexture = false;
  bool placed = false;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> fadedPixels;

 private:
  bool TextureValid() const;
  void ReleaseTexture();
  void RequestFrame();
};

NotifyState& GetNotifyState();
/// Logs the text to the script debug log and queues it.
void ShowNotify(const std::string& text);
void ClearNotify();
/// Drops the card and the queue and releases the texture (shutdown, tests).
void ResetNotifications();

}  // namespace torvex
