// The visual-state host over the live screen: the API host's background
// layers, characters, event CG and sprites, the message window's text, name
// and visibility, and the auto and skip state. What those owners do not hold
// (scrolling layers, event CG layers, Live2D, 2D modes)
// keeps the neutral answers of the base host. Main thread only.
#pragma once

#include "runtime/save/visual/visual_state.h"

namespace torvex {

class ScreenVisualStateHost final : public VisualStateHost {
 public:
  void CaptureScreen(ScreenSnapshot* out) override;

  bool ShowBgLayer(int layer, const std::string& image, int x, int y) override;
  bool BgLayerShows(int layer, const std::string& image) override;
  void SetBgLayerPosition(int layer, int x, int y) override;
  void StartBgLayerScroll(int layer, float speed_x, float speed_y) override;
  void SetBgLayerOpacity(int layer, float opacity) override;
  void HideBackgroundLayer(int layer) override;
  bool ShowCharacter(int slot, const std::string& name, const std::string& position, int frames) override;
  void SetCharacterOpacity(int slot, float opacity) override;
  bool IsCharacterShown(int slot) override;
  void EmptyCharacterSlot(int slot) override;
  bool ShowSprite(int slot, const std::string& image, int x, int y) override;
  bool IsSpriteInUse(int slot) override;
  void SetSpriteOpacity(int slot, float opacity) override;
  void ClearSprite(int slot) override;
  bool ShowEventCg(const std::string& base, int duration) override;
  void SetEventCgView(float view_x, float view_y, float zoom, float opacity, float base_opacity) override;
  void ClearEventCg() override;
  void SetEventCgLayer(const std::string& base, const std::string& image, int layer, int alpha,
                       int duration) override;
  void SetMessageWindowVisible(bool visible) override;
  void SetNameBoxText(const std::string& name) override;
  void SetMessageText(const std::string& text) override;
  void CompleteMessageText() override;
  void RequestMessageWindowRepaint() override;
  void SetAutoSkip(const AutoSkipSettings& settings) override;
  bool ScenarioBackgroundShows(const std::string& image) override;
  void SetScenarioBackground(const std::string& image) override;
  void ClearScenarioBackground() override;
  void LeaveNvlMode() override;
  void RestoreNvlPage(const std::vector<std::string>& lines) override;
  std::vector<std::uint8_t> WriteMessageContext() override;
  bool ReadMessageContext(const std::uint8_t* data, std::size_t size) override;
  void ResetMessageContext() override;
  bool HasLayerStateToSave() override;
  std::vector<std::uint8_t> WriteMaskState() override;
  bool ReadMaskState(const std::uint8_t* data, std::size_t size) override;
  void ResetMaskState() override;
  bool HasRunningEmote() override;
  std::vector<std::uint8_t> WriteEmotes() override;
  bool ReadEmotes(const std::uint8_t* data, std::size_t size) override;
  void ClearEmotes() override;
  void ComposeFrame() override;
  void FitMessageWindowToMain() override;
  void RenderMessageWindowImage() override;
  void RefreshMessageFace() override;
  void ReleaseTexture(std::int32_t id) override;
  bool IsSavableFxItem(const std::string& name) override;
  std::string LanguageOverlayFolder() override;
  void BetweenRestoreSteps() override;
};

/// The process-wide instance that start-up installs.
ScreenVisualStateHost& GetScreenVisualStateHost();

}  // namespace torvex
