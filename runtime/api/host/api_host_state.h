// The state of the API host's areas (screen, title, notifications, staff
// roll, splash, camera, checkpoints, exit services...) in one object. The
// program builds it at start-up and installs it; each area's getter returns
// its member of the installed object. Main thread unless an area says so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/api/api_dispatcher.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/api/host/message_text_cache.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/program_execute.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/api/host/system_exit.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/api/system_screen_settings.h"

namespace torvex {

class ApiHostState final {
 public:
  ApiHostState() = default;
  /// Uninstalls itself when it is the installed one.
  ~ApiHostState();
  ApiHostState(const ApiHostState&) = delete;
  ApiHostState& operator=(const ApiHostState&) = delete;

  HostScreen screen;
  std::vector<Live2DSlotCanvas> live2dCanvases;
  /// The title's message window preview was on the last composed frame.
  bool messagePreviewShown = false;
  std::map<std::string, HostTexture, std::less<>> uiTextures;  ///< system UI images by name
  /// UI pictures handed to the look-ahead's worker to decode, by name: the
  /// preload store's key of each (QueueUiPictureAhead).
  std::map<std::string, std::string, std::less<>> uiPicturesAhead;
  Wallpaper wallpaper;
  AspectDeferral aspectDeferral;
  PresenterState maskPresenter;
  ShowTextBinding showTextBinding;
  TitleState title;
  TitleRebuildStats titleRebuildStats;
  std::unordered_map<std::string, std::int32_t> titleLabelCache;
  NotifyState notifications;
  StaffRollState staffRoll;
  SplashState splash;
  std::string splashVersion;
  AutoSkipState autoSkip;
  std::vector<SceneCheckpoint> checkpoints;
  CameraTween cameraTween;
  SaveSlotThumbnailReader saveSlotThumbnailReader;
  ScreenCameraExtras cameraExtras;
  MessageTextCache messageTextCache;
  HitAlphaTable hitAlpha;
  SpeakerFocus speakerFocus;
  std::map<std::string, std::int32_t> fitOffsets;
  WheelAccumulator wheel;
  ExecutePolicy executePolicy;
  ApiExitServices exitServices;
  PendingWindowSettings pendingWindowSettings;
  FrameSizeRelayouts frameSizeRelayouts;
  SaveLoadDialogLook saveLoadDialogLook;
  /// Objects a caller registered over the built-in ones, by name.
  std::map<std::string, ApiObjectHandler> apiObjectOverrides;
  std::set<std::string> loggedStandInCalls;  ///< each stand-in call is logged once
  bool iniAutoCreateNoted = false;           ///< its removal is told once
  /// The frame steps of the screen and of the title are added once.
  bool hostFrameCallersInstalled = false;
  bool titleFrameCallersInstalled = false;
};

/// The object the area getters answer from; nullptr uninstalls. The caller
/// keeps it alive while it is installed.
void InstallApiHostState(ApiHostState* state);
/// The installed object; one must be installed.
ApiHostState& HostState();

}  // namespace torvex
