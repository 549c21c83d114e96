// The handlers of the objects that the dispatcher answers itself; each lives
// in the file of its object or family.
#pragma once

#include <span>
#include <string_view>

#include "runtime/bind/api_call.h"
#include "runtime/bind/builtin_value.h"

namespace torvex {

class SystemScriptEngine;

/// The engine behind a call the dispatcher built (its variable store is the
/// engine running the call), for the handlers that need more than its
/// variables.
SystemScriptEngine& EngineOf(ApiCall& c);

bool GlobalCommandSet(ApiCall& c);    // api_global.cpp
bool ScriptsApiObject(ApiCall& c);    // api_scripts.cpp
bool TransitionApiObject(ApiCall& c);  // api_screen_effects.cpp
bool EffectApiObject(ApiCall& c);
bool CameraApiObject(ApiCall& c);
bool BlendModeApiObject(ApiCall& c);
bool DrawApiObject(ApiCall& c);        // api_draw.cpp
bool RenderTargetApiObject(ApiCall& c);  // api_draw.cpp
bool SpriteSheetApiObject(ApiCall& c);
bool TextureFilterApiObject(ApiCall& c);
bool ScissorApiObject(ApiCall& c);
bool EasingApiObject(ApiCall& c);
bool SystemApiObject(ApiCall& c);     // api_system.cpp
bool InputUtilityApiObject(ApiCall& c);  // api_utility_objects.cpp
bool VersionDialogApiObject(ApiCall& c);
bool TextApiObject(ApiCall& c);
bool StoragesApiObject(ApiCall& c);
bool SelectApiObject(ApiCall& c);     // api_select.cpp
bool BackgroundApiObject(ApiCall& c); // api_background.cpp
bool CharaApiObject(ApiCall& c);      // api_character.cpp
bool SpriteApiObject(ApiCall& c);
bool EventCgApiObject(ApiCall& c);
bool GalleryApiObject(ApiCall& c);    // api_gallery.cpp
bool TitleApiObject(ApiCall& c);      // api_title.cpp
bool SoundApiObject(ApiCall& c);      // api_sound.cpp
bool SoundBgmApiObject(ApiCall& c);
bool SoundSeApiObject(ApiCall& c);
bool VoiceCharacterApiObject(ApiCall& c);
bool LipSyncApiObject(ApiCall& c);
bool ParticleApiObject(ApiCall& c);   // api_particle.cpp
bool MovieApiObject(ApiCall& c);     // api_movie.cpp
bool InputApiObject(ApiCall& c);
bool CursorApiObject(ApiCall& c);
bool TimerApiObject(ApiCall& c);      // api_timer.cpp
bool SceneTransApiObject(ApiCall& c);  // api_scene_trans.cpp
bool EyecatchApiObject(ApiCall& c);
bool MotionApiObject(ApiCall& c);
bool AnimeApiObject(ApiCall& c);
bool SteamApiObject(ApiCall& c);    // api_steam.cpp
bool Live2DApiObject(ApiCall& c);   // api_live2d.cpp
/// Window.setHoverCursor and Title.skipWait (api_forwarding.cpp).
bool WindowSetHoverCursor(ApiCall& c);
bool TitleSkipWait(ApiCall& c);
bool FxApiObject(ApiCall& c);         // api_host_settings_objects.cpp
bool StaffRollApiObject(ApiCall& c);  // api_staff_roll.cpp
bool SaveSlotApiObject(ApiCall& c);   // api_save_objects.cpp
bool QuickResumeApiObject(ApiCall& c);
bool QuickSaveApiObject(ApiCall& c);
bool SuspendApiObject(ApiCall& c);
bool ScenarioApiObject(ApiCall& c);
bool WindowApiObject(ApiCall& c);     // api_window.cpp
bool DisplayApiObject(ApiCall& c);
bool SystemMenuApiObject(ApiCall& c);
bool MenuApiObject(ApiCall& c);       // api_menu.cpp
bool ScreenApiObject(ApiCall& c);     // api_screen.cpp
bool MenuBarApiObject(ApiCall& c);    // api_menu_bar.cpp
bool MessageAidApiObject(ApiCall& c);  // api_message_aids.cpp: Reading, MessageFace, BgMovie, Vertical, PlayerName
/// Answers the call through a built-in object binder (api_message_aids.cpp):
/// its value as the reply; an unhandled call as an unknown method.
bool AnswerThroughBinder(ApiCall& c, BuiltinObjectBinder binder);
bool LayerApiObject(ApiCall& c);      // Mask, MovieLayer, FxMovie, Filter, Cutin
bool BattleFxApiObject(ApiCall& c);   // BattleFx
bool EmoteApiObject(ApiCall& c);      // Emote
bool UpdateApiObject(ApiCall& c);     // Update
bool BacklogApiObject(ApiCall& c);    // api_backlog.cpp
bool TextInputApiObject(ApiCall& c);  // api_text_input.cpp
bool ConfirmApiObject(ApiCall& c);    // api_confirm.cpp
bool MessageWindowApiObject(ApiCall& c);  // api_message_window_actions.cpp
bool ConfigStateApiObject(ApiCall& c);  // api_config_state.cpp
bool AutoSkipApiObject(ApiCall& c);   // api_auto_skip.cpp
bool SaveBackupApiObject(ApiCall& c);  // api_save_backup.cpp
bool PreloadApiObject(ApiCall& c);    // api_preload.cpp
bool PellickApiObject(ApiCall& c);
bool DebugApiObject(ApiCall& c);     // api_debug.cpp
/// Any object answered by its stand-in table (found by the call's object).
bool StandInApiObject(ApiCall& c);

/// The System methods that twin global commands (api_global.cpp) and the
/// scenario entry methods (api_scripts.cpp).
std::span<const ApiMethod> SystemGlobalTwinMethods();
std::span<const ApiMethod> SystemScenarioEntryMethods();
/// The System rows of the API host's bodies (api_system_host.cpp).
std::span<const ApiMethod> SystemHostMethods();
/// The message window rows of System: "messageWindow.*", "font.*", message
/// editing and image batches (api_message_window.cpp).
std::span<const ApiMethod> SystemMessageWindowMethods();
/// The NVL rows of System.messageWindow (api_message_nvl.cpp).
std::span<const ApiMethod> SystemMessageNvlMethods();
/// The System rows of variables, flags, arithmetic and time (api_system_vars.cpp).
std::span<const ApiMethod> SystemVariableMethods();
/// The System rows of branching, timelines and config.ini (api_system_branching.cpp).
std::span<const ApiMethod> SystemBranchingMethods();
/// System.exit, returnToTitle and exitAskYesNo (api_system_exit.cpp).
std::span<const ApiMethod> SystemExitMethods();
/// Snap points, variable snapshots and the read-key mode (api_system_var_snap.cpp).
std::span<const ApiMethod> SystemVarSnapMethods();
/// Save root, product, folder, save-data ID and write mode (api_system_save_location.cpp).
std::span<const ApiMethod> SystemSaveLocationMethods();
/// Plug-in allow list, folders and loading; the font family list and
/// licences (api_system_plugins.cpp).
std::span<const ApiMethod> SystemPluginMethods();
/// Fades, veils, their settings and "saveLoad.*" (api_system_fades.cpp).
std::span<const ApiMethod> SystemFadeMethods();
/// messageWindow.register and invoke (api_message_window_actions.cpp).
std::span<const ApiMethod> SystemMessageWindowActionMethods();
/// The confirmation-dialog rows of System (api_confirm.cpp).
std::span<const ApiMethod> SystemDialogMethods();

/// The stand-in tables of objects owned by the API host itself.
std::span<const ApiStandInObject> ApiHostStandIns();

/// One object of the chain: its name and handler.
struct ApiChainEntry {
  std::string_view name;
  ApiMethodFn handler;
};
/// The object chain in the order the dispatcher tries it.
std::span<const ApiChainEntry> ApiObjectChain();

}  // namespace torvex
