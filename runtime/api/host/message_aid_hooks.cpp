/*
 * Wires the reading settings, the message face, the background movie request and the user config
 * to the window code by storing callbacks in them. InstallMessageAidHooks fills those callback
 * slots and must run before a change can reach the window. From then on a settings change arrives
 * at ReadingAidsWinHook and a movie request at BgMovieWinHook. Both hooks read the current state
 * through the global accessors, so the callbacks carry little or no data.
 */
#include "runtime/api/host/message_aid_hooks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/media/audio_channels.h"
#include "runtime/render/image/named_images.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/face_window.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/reading_settings.h"
#include "runtime/text/face_bitmap.h"

namespace torvex {

void ReadingAidsWinHook(int change) {
  MessageWindowState& s = GetMessageWindowState();
  if (change == static_cast<int>(ReadingSettings::Change::TextScale)) {
    // The setting is an index into kTextScalePercents, not a percentage. It is clamped before use,
    // so 7 reads entry 3 and -1 reads entry 0.
    const int step = std::clamp(ReadingSettings::Instance().textScale, 0, 3);
    const int percent = std::clamp(ReadingSettings::kTextScalePercents[step], 50, 200);
    // Rebuilding fonts is skipped when both stored scales already hold this percentage.
    if (percent != s.requestedTextScale || percent != s.appliedTextScale) {
      s.requestedTextScale = s.appliedTextScale = percent;
      s.fitDone = 0;
      // Until the fonts are ready only the percentage is stored, with no rebuild here.
      if (s.fontsReady) RebuildMessageFonts(s.fontFace, s.fontSize, s.fontBold != 0, -1);
    }
  }
  // Reached for every kind of change, even when the scale stayed the same.
  MarkMessageWindowDirty();
  InvalidateMessageWindow();
}

void BgMovieWinHook() {
  const BgMovie& request = GetBgMovie();
  if (request.movieName.empty()) {
    BgMovieLayer::Stop();
    return;
  }
  const BgMovieLayerState& layer = BgMovieLayer::State();
  // File, layer and loop must all match: the same file asked for on another layer is stopped and
  // started again. Without this return, a repeated identical request would restart the running
  // movie.
  if (layer.playing && layer.file == request.movieName && layer.layer == request.layer &&
      layer.loop == request.loop) {
    return;
  }
  BgMovieLayer::Stop();
  BgMovieLayer::Start(request.movieName, request.layer, request.loop);
}

void InstallMessageAidHooks() {
  ReadingSettings::Instance().onChange = [](ReadingSettings::Change change) {
    ReadingAidsWinHook(static_cast<int>(change));
  };
  MessageFace& face = GetMessageFace();
  face.onChange = &OnMessageFaceChanged;
  face.standSource = [](int slot, FaceStandSlot* out) {
    const HostScreen& screen = GetHostScreen();
    // A slot outside the screen's characters gives false and leaves *out untouched.
    if (slot < 0 || static_cast<std::size_t>(slot) >= screen.characters.size()) return false;
    const CharacterSlot& c = screen.characters[static_cast<std::size_t>(slot)];
    *out = FaceStandSlot{c.shown, c.fading == 2, c.id, c.specShown};
    return true;
  };
  GetBgMovie().onChange = &BgMovieWinHook;
  AddBuiltinObjectBinder(&IsReadingObjectName, &CallReadingMethod);
  AddBuiltinObjectBinder(&IsMessageAidObjectName, &CallMessageAidMethod);
  SetStandCropLookup([](const std::string& base, StandCrop* crop) { return GetMessageFace().GetStandCrop(base, crop); });
  UserConfigHooks& config = GetUserConfigHooks();
  config.set_reading_var = [](const std::string& key, std::int32_t value) {
    return ReadingSettings::Instance().SetFromVar(key, value);
  };
  config.get_reading_var = [](const std::string& key, std::int32_t* value) {
    return ReadingSettings::Instance().GetVar(key, value);
  };
  // config.sysBtnAutoHide off (a settings screen) keeps the system buttons
  // shown: they are locked, as the lock button does.
  config.set_buttons_locked = &SetButtonsLocked;
  // The reading aids are saved with the settings: every export of the
  // settings into the config.* variables carries them too.
  config.export_reading_vars = [](const std::function<void(const std::string& name, std::int32_t value)>& store) {
    // Gathered in a map first, so store receives each name once, in ascending order.
    std::map<std::string, std::int32_t> vars;
    ReadingSettings::Instance().ExportToVars(&vars);
    for (const auto& [name, value] : vars) store(name, value);
  };
}

}  // namespace torvex
