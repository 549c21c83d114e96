// The dispatcher frame: entry steps, the redirections of compound object
// names, the object chain, the modules' objects and the shared texts.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "runtime/api/api_dispatcher.h"
#include "runtime/bind/api_stand_in.h"
#include "runtime/bind/store_cap.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/core/diag_log.h"
#include "runtime/script/menu_action_hold.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// The object chain, in the order the objects are tried. "Background"/"Bg"
// and "Chara"/"Character" are two spellings of one object each.
// To give a stand-in object its real handler: write its method table in a
// file of its own here, point its row below at the handler, and remove its
// entry from the owner's stand-in table.
constexpr ApiChainEntry kChain[] = {
    {"Scripts", &ScriptsApiObject},
    {"Input", &InputApiObject},
    {"InputUtility", &InputUtilityApiObject},
    {"VersionDialog", &VersionDialogApiObject},
    {"Text", &TextApiObject},
    {"Storages", &StoragesApiObject},
    {"Menu", &MenuApiObject},
    {"Title", &TitleApiObject},
    {"QuickResume", &QuickResumeApiObject},
    {"QuickSave", &QuickSaveApiObject},
    {"Suspend", &SuspendApiObject},
    {"Scenario", &ScenarioApiObject},
    {"Window", &WindowApiObject},
    {"SystemMenu", &SystemMenuApiObject},
    {"Display", &DisplayApiObject},
    {"System", &SystemApiObject},
    {"MessageWindow", &MessageWindowApiObject},
    {"Pellick", &PellickApiObject},
    {"Preload", &PreloadApiObject},
    {"Background", &BackgroundApiObject},
    {"Bg", &BackgroundApiObject},
    {"Timer", &TimerApiObject},
    {"Debug", &DebugApiObject},
    {"ConfigState", &ConfigStateApiObject},
    {"SaveBackup", &SaveBackupApiObject},
    {"Confirm", &ConfirmApiObject},
    {"StaffRoll", &StaffRollApiObject},
    {"SceneTrans", &SceneTransApiObject},
    {"Eyecatch", &EyecatchApiObject},
    {"Movie", &MovieApiObject},
    {"Live2D", &Live2DApiObject},
    {"Anime", &AnimeApiObject},
    {"Motion", &MotionApiObject},
    {"Steam", &SteamApiObject},
    {"Sound", &SoundApiObject},
    {"Sound.BGM", &SoundBgmApiObject},
    {"Sound.SE", &SoundSeApiObject},
    {"AutoSkip", &AutoSkipApiObject},
    {"VoiceCharacter", &VoiceCharacterApiObject},
    {"LipSync", &LipSyncApiObject},
    {"Sprite", &SpriteApiObject},
    {"Chara", &CharaApiObject},
    {"Character", &CharaApiObject},
    {"EventCG", &EventCgApiObject},
    {"Gallery", &GalleryApiObject},
    {"Effect", &EffectApiObject},
    {"Particle", &ParticleApiObject},
    {"Transition", &TransitionApiObject},
    {"Camera", &CameraApiObject},
    {"BlendMode", &BlendModeApiObject},
    {"Cursor", &CursorApiObject},
    {"FX", &FxApiObject},
    {"Draw", &DrawApiObject},
    {"TextureFilter", &TextureFilterApiObject},
    {"Scissor", &ScissorApiObject},
    {"SpriteSheet", &SpriteSheetApiObject},
    {"Easing", &EasingApiObject},
    {"Backlog", &BacklogApiObject},
    {"Select", &SelectApiObject},
    {"Screen", &ScreenApiObject},
    {"TextInput", &TextInputApiObject},
    {"SaveSlot", &SaveSlotApiObject},
    {"RenderTarget", &RenderTargetApiObject},
    {"MenuBar", &MenuBarApiObject},
    // The message aids, bound by the script language as well.
    {"Reading", &MessageAidApiObject},
    {"MessageFace", &MessageAidApiObject},
    {"BgMovie", &MessageAidApiObject},
    {"PlayerName", &MessageAidApiObject},
    {"Vertical", &MessageAidApiObject},
    // The layer objects, bound by the script language as well.
    {"Mask", &LayerApiObject},
    {"MovieLayer", &LayerApiObject},
    {"FxMovie", &LayerApiObject},
    {"Filter", &LayerApiObject},
    {"Cutin", &LayerApiObject},
    {"BattleFx", &BattleFxApiObject},
    {"Emote", &EmoteApiObject},
    // The update check, bound by the script language as well.
    {"Update", &UpdateApiObject},
};

std::map<std::string, ApiObjectHandler>& Overrides() { return HostState().apiObjectOverrides; }

// Steps 3 and 4: a compound name dispatched again under its parent object.
bool Redirect(SystemScriptEngine& engine, const SimpleScript::Call& call, const char* parent,
              std::string_view prefix, std::string& result) {
  SimpleScript::Call inner = call;
  inner.object = parent;
  inner.method = std::string(prefix) + "." + call.method;
  return SystemScriptEngine::DispatchApiCall(engine, inner, result);
}

// A module's object: its method row, else its handler of any method, else
// its stand-in, else the unknown method text.
bool RunModuleObject(const ModuleObject& object, ApiCall& c) {
  for (const ApiMethod& row : object.methods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  if (object.anyMethod != nullptr) return object.anyMethod(c);
  return object.standIn != nullptr ? AnswerStandIn(*object.standIn, c) : c.UnknownMethod();
}

}  // namespace

SystemScriptEngine& EngineOf(ApiCall& c) { return static_cast<SystemScriptEngine&>(c.variables); }

std::span<const ApiChainEntry> ApiObjectChain() { return kChain; }

void RegisterApiObject(const std::string& object, ApiObjectHandler handler) {
  if (handler) {
    Overrides()[object] = std::move(handler);
  } else {
    Overrides().erase(object);
  }
}

bool SystemScriptEngine::DispatchApiCall(SystemScriptEngine& engine, const SimpleScript::Call& call,
                                         std::string& result) {
  result.clear();
  // Under a quit nothing more runs, except the rest of a slot's save: its
  // state, picture and keys are written by separate calls, and a quit that
  // came after the first would leave the slot a mix of two saves. The quit is
  // carried out as soon as the run's next statement or loop turn looks.
  // A slot picked on the save screen goes on to its save only while no
  // call is passed over on the way there (MenuActionHold).
  MenuActionHold& hold = engine.m_menu_hold;
  const bool passed_over = IsQuitRequested() && (!IsSlotSaveCall(call) || hold.RefusesSlotSaveUnderQuit());
  if (hold.NoteCall(call, passed_over)) {
    DiagLog::Writef("[メニュー] 終わりの求めで %.60s.%.60s を飛ばしたので、選んだスロットには書きません\n",
                    call.object.c_str(), call.method.c_str());
  }
  if (passed_over) return true;
  // Menu actions held while a confirmed slot save is written run once its
  // last call, the slot's keys, has returned; no other call of the run ends
  // the hold.
  if (engine.m_menu_hold.EndsAfter(call)) {
    const bool ok = DispatchCallAfterEntry(engine, call, result);
    if (engine.m_menu_hold.Active()) engine.RunHeldMenuActions();
    return ok;
  }
  return DispatchCallAfterEntry(engine, call, result);
}

bool SystemScriptEngine::DispatchCallAfterEntry(SystemScriptEngine& engine, const SimpleScript::Call& call,
                                                std::string& result) {
  const AnsweredCallScope answered(call);
  const std::string& object = call.object;
  for (std::string_view sub : {"messageWindow", "saveLoad", "font"}) {
    if (object.size() == 7 + sub.size() && object.starts_with("System.") && object.ends_with(sub)) {
      return Redirect(engine, call, "System", sub, result);
    }
  }
  for (std::string_view channel : {"bgm", "se", "voice", "sysse", "sysvoice"}) {
    if (object.size() == 6 + channel.size() && object.starts_with("Sound.") && object.ends_with(channel)) {
      return Redirect(engine, call, "Sound", channel, result);
    }
  }
  // A Simple-mode statement is split at its first dot, so "Sound.BGM.play"
  // arrives as object Sound, method BGM.play: a chain object whose name has
  // a dot answers it as the full-language form would reach it.
  if (const std::size_t dot = call.method.find('.'); dot != std::string::npos && object.find('.') == std::string::npos) {
    const std::string joined = object + "." + call.method.substr(0, dot);
    for (const ApiChainEntry& entry : kChain) {
      if (entry.name != joined) continue;
      SimpleScript::Call inner = call;
      inner.object = joined;
      inner.method = call.method.substr(dot + 1);
      return DispatchApiCall(engine, inner, result);
    }
  }
  auto overridden = Overrides().find(object);
  if (overridden != Overrides().end()) return overridden->second(engine, call, result);
  ApiCall c{engine, call, result};
  if (object.empty() || object == "Common") return GlobalCommandSet(c);
  for (const ApiChainEntry& entry : kChain) {
    if (entry.name == object) return entry.handler(c);
  }
  if (const SubsystemModules* modules = engine.Modules()) {
    if (const ModuleObject* module_object = modules->FindObject(object)) return RunModuleObject(*module_object, c);
  }
  return c.Fail("Unknown object: " + object);
}

}  // namespace torvex
