// Event CG, gallery and scene replay commands, and the save-thumbnail
// override.
#include <array>

#include "runtime/api/api_message_text.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// The wait that follows a started event-CG change.
bool AfterEventCg(CommandContext& ctx, bool ok, int ms) {
  if (ok && ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.OkFailed(ok);
}

bool EventCgCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "eventcg requires 1 argument (imageName)");
  const std::string& image = ctx.Arg(0);
  const bool ok = AcceptAssetName("eventcg", image) && SERVICE(ShowEventCgAtOnce, image);
  return ctx.Reply(ok, (ok ? "eventcg ok: " : "eventcg failed: ") + image);
}

bool EvcgShowCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "evcg_show requires 2 arguments (file, durationMs)");
  const int ms = ctx.Int(1, 0);
  return AfterEventCg(ctx, AcceptAssetName("evcg_show", ctx.Arg(0)) && SERVICE(ShowEventCg, ctx.Arg(0), ms), ms);
}

bool EvcgChangeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "evcg_change requires at least 2 arguments (diffName, durationMs)");
  const int ms = ctx.Int(1, 0);
  const std::string type = ctx.ArgCount() >= 3 ? ctx.Arg(2) : std::string("crossfade");
  return AfterEventCg(ctx, AcceptAssetName("evcg_change", ctx.Arg(0)) && SERVICE(ChangeEventCg, ctx.Arg(0), ms, type),
                      ms);
}

bool EvcgMoveCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) return ctx.Reply(false, "evcg_move requires 4 arguments (x, y, zoomPercent, durationMs)");
  const int ms = ctx.Int(3, 0);
  const bool ok = SERVICE(MoveEventCg, static_cast<double>(ctx.Int(0, 0)), static_cast<double>(ctx.Int(1, 0)),
                          static_cast<double>(ctx.Int(2, 100)), ms);
  return AfterEventCg(ctx, ok, ms);
}

bool EvcgLayerCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 5) {
    return ctx.Reply(false, "evcg_layer requires 5 arguments (baseName, diffName, layerIdx, alpha, durationMs)");
  }
  const int ms = ctx.Int(4, 0);
  const bool ok = AcceptAssetName("evcg_layer", ctx.Arg(1)) &&
                  SERVICE(SetEventCgLayer, ctx.Arg(0), ctx.Arg(1), ctx.Int(2, 0), ctx.Int(3, 255), ms);
  return AfterEventCg(ctx, ok, ms);
}

bool EvcgHideCommand(CommandContext& ctx) {
  const int ms = ctx.Int(0, 0);
  SERVICE(HideEventCg, ms);
  if (ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.Ok();
}

bool ClearEventCgCommand(CommandContext& ctx) {
  SERVICE(ClearEventCg);
  return ctx.Ok();
}

bool CgFlagCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "cg_flag requires at least 1 argument (cgId)");
  const std::string& id = ctx.Arg(0);
  const std::string diff = ctx.LowerArg(1);
  if (diff == "all" || diff == "*") {
    SERVICE(UnlockCgGroup, id);
    return ctx.Reply(true, "cg_flag: " + id + " diff=all");
  }
  const int index = ctx.Int(1, 0);
  SERVICE(UnlockCg, id, index);
  return ctx.Reply(true, "cg_flag: " + id + " diff=" + std::to_string(index));
}

bool CgFlagGroupCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "cg_flag_group requires 1 argument (cgId)");
  SERVICE(UnlockCgGroup, ctx.Arg(0));
  return ctx.Reply(true, "cg_flag_group: " + ctx.Arg(0));
}

bool CgFlagAllCommand(CommandContext& ctx) {
  if (ctx.Int(0, 1) != 0) {
    SERVICE(UnlockAllCgs);
    return ctx.Reply(true, "cg_flag_all: on");
  }
  SERVICE(LockAllCgs);
  return ctx.Reply(true, "cg_flag_all: off");
}

// The scenario path without its extension, with "/" separators.
std::string ReplayScenePath(std::string path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool SceneStartCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "scene_start requires 2 arguments (sceneId, title)");
  const std::string& id = ctx.Arg(0);
  const std::string& title = ctx.Arg(1);
  const std::string label = ctx.ArgCount() >= 3 ? ctx.Arg(2) : "*scene_" + id;
  SERVICE(RegisterReplayScene, id, title, label, ReplayScenePath(ctx.engine.scriptPath));
  return ctx.Reply(true, "scene_start: " + id + " title=" + title);
}

bool SceneEndCommand(CommandContext& ctx) {
  const std::string id = ctx.Arg(0).empty() ? CurrentSceneId() : ctx.Arg(0);
  if (id.empty()) {
    ctx.Reply(true, "scene_end: no active scene");
  } else {
    SERVICE(UnlockReplayScene, id);
    ctx.Reply(true, "scene_end: " + id);
  }
  if (SERVICE(IsReplayingScene, id)) {
    SERVICE(EndSceneReplay);
    SERVICE(ClearMessageWindow);
    SERVICE(SetMessageWindowVisible, false);
    SERVICE(InvalidateMessageWindow);
    ctx.engine.ended = true;
    DebugLog("[シナリオ] 回想の場面を見終えた: " + id + "\n");
    ctx.Reply(true, "scene_end: replay finished " + id);
  }
  return true;
}

bool SaveThumbStartCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, ctx.name + " requires 1 argument (image)");
  if (ctx.Arg(0).empty()) return ctx.Reply(false, ctx.name + ": image name is empty");
  if (!AcceptAssetName(ctx.name, ctx.Arg(0))) return ctx.Reply(false, ctx.name + ": image name is not usable");
  GetThumbnailOverride().image = ctx.Arg(0);
  return ctx.Reply(true, ctx.name + " " + ctx.Arg(0));
}

bool SaveThumbEndCommand(CommandContext& ctx) {
  GetThumbnailOverride().image.clear();
  return ctx.Reply(true, ctx.name);
}

constexpr std::array<ScenarioCommandEntry, 16> kGalleryCommands = {{
    // args: image: text; answer: "eventcg ok: <image>", else "eventcg failed: <image>"; does: shows the event picture
    //   at once
    {"eventcg", &EventCgCommand},
    // args: none; answer: "cleareventcg ok"; does: hides the event picture
    {"cleareventcg", &ClearEventCgCommand},
    // args: file: text, durationMs: int = 0; answer: "evcg_show ok", else "evcg_show failed"; does: shows the event
    //   picture, fading in over the time, and waits for it
    {"evcg_show", &EvcgShowCommand},
    // args: diff: text, durationMs: int = 0, type: text = "crossfade"; answer: "evcg_change ok", else "evcg_change
    //   failed"; does: changes the event picture to its variant over the time, and waits for it
    {"evcg_change", &EvcgChangeCommand},
    // args: x: int = 0, y: int = 0, zoomPercent: int = 100, durationMs: int = 0; answer: "evcg_move ok", else
    //   "evcg_move failed"; does: moves and zooms the event picture over the time, and waits for it
    {"evcg_move", &EvcgMoveCommand},
    // args: base: text, diff: text, layer: int = 0, alpha: int = 255, durationMs: int = 0; answer: "evcg_layer ok",
    //   else "evcg_layer failed"; does: lays a variant over the event picture on the layer, at the opacity (0 to 255),
    //   over the time
    {"evcg_layer", &EvcgLayerCommand},
    // args: durationMs: int = 0; answer: "evcg_hide ok"; does: hides the event picture over the time, and waits for it
    {"evcg_hide", &EvcgHideCommand},
    // args: image: text; answer: "savethumb_start <image>"; does: saves made from here take the picture as their
    //   thumbnail, up to savethumb_end
    {"savethumb_start", &SaveThumbStartCommand},
    // args: image: text; answer: "savesumstart <image>"; does: as savethumb_start
    {"savesumstart", &SaveThumbStartCommand},
    // args: none; answer: "savethumb_end"; does: saves take their picture from the screen again
    {"savethumb_end", &SaveThumbEndCommand},
    // args: none; answer: "savesumend"; does: as savethumb_end
    {"savesumend", &SaveThumbEndCommand},
    // args: cgId: text, diff: text = none; answer: "cg_flag: <cgId> diff=<n>", or "cg_flag: <cgId> diff=all"; does:
    //   unlocks the event picture (its variant number diff) in the gallery; "all" or "*" unlocks every variant
    {"cg_flag", &CgFlagCommand},
    // args: cgId: text; answer: "cg_flag_group: <cgId>"; does: unlocks every variant of the gallery picture
    {"cg_flag_group", &CgFlagGroupCommand},
    // args: on: int = 1; answer: "cg_flag_all: on", or "cg_flag_all: off"; does: unlocks every gallery picture, or with
    //   0 locks them all
    {"cg_flag_all", &CgFlagAllCommand},
    // args: sceneId: text, title: text, label: text = "*scene_<sceneId>"; answer: "scene_start: <sceneId>
    //   title=<title>"; does: begins a scene that the gallery can replay, from the label (this scenario's "*scene_" and
    //   the id unless given)
    {"scene_start", &SceneStartCommand},
    // args: sceneId: text = none; answer: "scene_end: <sceneId>", or "scene_end: replay finished ..."; does: ends the
    //   scene that scene_start began: unlocks it for replay, and ends a replay of it
    {"scene_end", &SceneEndCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> GalleryCommands() { return kGalleryCommands; }

}  // namespace torvex
