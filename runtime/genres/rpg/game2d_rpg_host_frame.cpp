// The RPG host's frame: the fade between maps, the scene over the field
// (battle, menu, shop, message), the menu key, the fixed field steps and
// the field's events and transfers; the scenes' input with key repeat; the
// scenes opened from the field or for a script; and their drawing.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

// Action indexes of the 2D host's bindings.
constexpr int kRpgFrameActShot = 4, kRpgFrameActBomb = 5, kRpgFrameActSlow = 6, kRpgFrameActJump = 7,
              kRpgFrameActDash = 9, kRpgFrameActInteract = 11, kRpgFrameActConfirm = 12, kRpgFrameActCancel = 13,
              kRpgFrameActPause = 14, kRpgFrameActMenu = 15;
// Virtual keys of the mouse buttons.
constexpr std::size_t kRpgFrameLeftButton = 1, kRpgFrameRightButton = 2;
// Longest time one frame may count for: after a stall of 2 seconds the clock, fades and scenes
// advance by 0.25.
constexpr float kRpgFrameMaxSeconds = 0.25f;
constexpr std::int32_t kRpgFrameSceneLayer = 13, kRpgFrameMessageLayer = 14, kRpgFrameFadeLayer = 12;
// Frame result that tells a waiting script its nested scene has ended; the scene's own answer is
// in sceneResult.
constexpr const char* kRpgFrameSceneDone = "rpg_scene_done";

void RpgFrameClearEdges(Game2DActionState* actions, std::int32_t steps) {
  for (std::int32_t i = 0; i < steps; ++i) actions->ClearEdges();
}

bool RpgFrameHeld(const Game2DActionState& actions, int action) { return ((actions.held >> action) & 1u) != 0; }

// The world's input of one step: a press of shot or jump counts as one of
// interact, holding slow as holding dash.
Game2DInputFrame RpgFrameStepInput(const Game2DActionState& actions) {
  // Button bits in the frame are the action index less 4, because the first four actions are the
  // directions. Shot (4) is bit 0, jump (7) bit 3 and interact (11) bit 7. The source bits stay
  // set beside the added ones.
  Game2DInputFrame frame;
  actions.ToInputFrame(frame);
  const std::uint32_t shot_or_jump = (1u << (kRpgFrameActShot - 4)) | (1u << (kRpgFrameActJump - 4));
  if ((frame.pressed & shot_or_jump) != 0) frame.pressed |= 1u << (kRpgFrameActInteract - 4);
  if ((frame.held & (1u << (kRpgFrameActSlow - 4))) != 0) frame.held |= 1u << (kRpgFrameActDash - 4);
  return frame;
}

}  // namespace

// Works through stages in a fixed order: fade, open scene, waiting script, menu key, then field
// steps and events. Each earlier stage returns, so the field stands still while a fade or scene is
// up. The returned word is for the script and is empty when there is nothing to report.
std::string Game2DRpgHost::UpdateFrame(const Game2DActionState& actions_in, const Game2DRawInput& input,
                                       std::int32_t steps, float step_seconds, double frame_seconds,
                                       std::vector<std::string>* events) {
  // The steps of this frame see a press once: the edges are cleared on a
  // copy, the 2D host clears its own after a frame with steps. The scenes
  // see a press once too: a frame without steps hands the same presses on
  // to the next frame, and those the scenes had already are left out.
  Game2DActionState actions = actions_in;
  steps = std::max(steps, 0);
  Game2DActionState scene_actions = actions_in;
  // Example: confirm (bit 12) pressed in a frame with 0 steps reaches the scenes and is
  // remembered, so the same bit is masked out of the next frame. A frame with steps resets the
  // memory to 0 and a new press gets through.
  scene_actions.pressed &= ~scenePressedSeen;
  scenePressedSeen = steps > 0 ? 0u : actions_in.pressed;
  // NaN needs its own test, since clamp's comparisons would let it pass.
  const float dt = std::isnan(frame_seconds)
                       ? 0.0f
                       : static_cast<float>(std::clamp(frame_seconds, 0.0, static_cast<double>(kRpgFrameMaxSeconds)));
  clock += dt;
  drawContext.SetClock(clock);
  BuildUiInput(scene_actions, input, dt);
  std::string result;

  if (fadeMode != 0) {
    fadeElapsed += dt;
    // PerformTransfer moves on to mode 2 with the elapsed time back at 0. The else keeps the
    // fade-in from being judged in the same frame.
    if (fadeMode == 1 && fadeElapsed >= fadeSeconds) {
      PerformTransfer();
    } else if (fadeMode == 2 && fadeElapsed >= fadeSeconds) {
      fadeMode = 0;
      fadeElapsed = 0.0f;
    }
    RpgFrameClearEdges(&actions, steps);
    return result;
  }

  if (scene != kRpgFieldScene) {
    RpgFrameClearEdges(&actions, steps);
    switch (scene) {
      case kRpgBattleScene: result = UpdateBattle(dt, events); break;
      case kRpgMenuScene:
        if (!menuView.Update(uiInput, dt, &drawContext)) {
          const std::string word = menuView.result;
          spriteGeneration = -1;
          scene = kRpgFieldScene;
          // A nested menu leaves its word in sceneResult for the waiting script and reports only
          // that it is over; a menu opened from the field returns the word itself.
          if (sceneNested) {
            sceneResult = word;
            result = kRpgFrameSceneDone;
          } else {
            result = word;
          }
        }
        break;
      case kRpgShopScene:
        if (!shopView.Update(uiInput, dt, &drawContext)) {
          world.EndTalk();
          scene = kRpgFieldScene;
          if (sceneNested) {
            // The script gets the number of trades as text.
            sceneResult = std::to_string(shopView.trades);
            result = kRpgFrameSceneDone;
          }
        }
        break;
      default:
        if (!popup.Update(uiInput, dt)) {
          // The message may lie over a battle, in which case the battle resumes. A waiting script
          // is told only when the field is what comes back.
          scene = sceneUnderMessage;
          if (sceneNested && scene == kRpgFieldScene) {
            sceneResult.clear();
            result = kRpgFrameSceneDone;
          }
        }
        break;
    }
    // Cleared together with the report, so the check for a waiting script does not report the same
    // scene again next frame.
    if (sceneNested && result == kRpgFrameSceneDone) sceneNested = false;
    return result;
  }

  // A script still waits for a scene that is over.
  if (sceneNested) {
    RpgFrameClearEdges(&actions, steps);
    return kRpgFrameSceneDone;
  }
  const bool menu_key =
      IsActionBitSet(scene_actions, kRpgFrameActMenu) || IsActionBitSet(scene_actions, kRpgFrameActPause);
  // The menu opens only between moves, with the player standing on a cell.
  if (menu_key && !world.IsPlayerMoving() && mapLoaded) {
    OpenMenu(false);
    RpgFrameClearEdges(&actions, steps);
    return result;
  }
  // With 3 steps in a frame, the first sees a new press and the other two see only held buttons,
  // because the edges are cleared after each step. The autopilot may rewrite the input before the
  // world takes it.
  for (std::int32_t i = 0; i < steps; ++i) {
    Game2DInputFrame frame = RpgFrameStepInput(actions);
    if (world.autoPilot.on) world.autoPilot.Drive(world, &frame);
    world.Step(frame, step_seconds);
    actions.ClearEdges();
    // The remaining steps are dropped so the world does not run on past an event the script has to
    // answer first.
    if (world.HasBlockingEvent()) break;
  }
  DrainFieldCues();
  ApplyTileChanges();
  CopyDoneToState();
  rpg::RpgState::Instance().playSeconds += dt;

  rpg::FieldEvent event;
  // The conditions are tested again after each event: once a handler opens a scene or starts a
  // fade, the remaining events stay unpolled until the field is free again.
  while (scene == kRpgFieldScene && fadeMode == 0 && world.PollEvent(&event)) {
    if (HandleFieldEvent(event, &result, events)) break;
  }
  rpg::FieldTransfer transfer;
  // If an event has just opened a scene, the transfer is left in the world until a later frame.
  if (scene == kRpgFieldScene && fadeMode == 0 && world.PollTransfer(&transfer)) BeginTransfer(transfer);
  // Runs a second time because handling events may have added done keys; only keys beyond the last
  // synced one are copied.
  CopyDoneToState();
  SaveFieldToState();
  return result;
}

void Game2DRpgHost::OpenMenu(bool nested) {
  ApplyWindowSettings();
  const rpg::RpgMapDef* def = database.FindMap(currentMap);
  // A map without a definition allows saving.
  const bool can_save = def == nullptr || def->can_save;
  menuView.Open(&database, &rpg::RpgState::Instance(), menuCommands, can_save);
  if (nested) {
    sceneNested = true;
    sceneResult.clear();
  }
  scene = kRpgMenuScene;
  if (services() != nullptr) drawContext.PlaySound("decide");
}

// Both checks come before the scene or the nesting is touched, so a failed call leaves the current
// scene running and only fills *error, which must not be null.
bool Game2DRpgHost::OpenShop(const std::string& shop, bool nested, std::string* error) {
  error->clear();
  if (!database.loaded) {
    *error = "表一式がありません";
    return false;
  }
  ApplyWindowSettings();
  const std::string id = Trim(shop);
  if (!shopView.OpenShop(&database, &rpg::RpgState::Instance(), id)) {
    *error = "店がありません: " + shop;
    return false;
  }
  currentShop = id;
  if (nested) {
    sceneNested = true;
    // Answer for the script until the shop closes and its trade count replaces it.
    sceneResult = "0";
  }
  scene = kRpgShopScene;
  return true;
}

void ShowFieldMessage(Game2DRpgHost& host, const std::string& text, bool nested) {
  host.ApplyWindowSettings();
  // A message shown over another keeps the scene noted earlier. Noting the message scene itself
  // would make closing the popup lead back to a message.
  if (host.scene != kRpgMessageScene) host.sceneUnderMessage = host.scene;
  host.popup.Show(text, 0.0f);
  host.message = text;
  host.scene = kRpgMessageScene;
  if (!nested) return;
  host.sceneNested = true;
  host.sceneResult.clear();
  // UpdateFrame reports a nested message as done only when the field lies under it, so the field
  // is forced here.
  host.sceneUnderMessage = kRpgFieldScene;
}

void Game2DRpgHost::DrawScenes() {
  // The drawing area is never below 16 by 16, even before the view has a size.
  drawContext.SetSize(std::max(viewWidth, 16), std::max(viewHeight, 16));
  drawContext.ClearCommands();
  switch (scene) {
    case kRpgBattleScene: battleView.Draw(&drawContext, &textCache, kRpgFrameSceneLayer); break;
    case kRpgMenuScene: menuView.Draw(&drawContext, &textCache, kRpgFrameSceneLayer); break;
    case kRpgShopScene: shopView.Draw(&drawContext, &textCache, kRpgFrameSceneLayer); break;
    case kRpgMessageScene:
      // Only a battle is drawn behind a message.
      if (sceneUnderMessage == kRpgBattleScene) battleView.Draw(&drawContext, &textCache, kRpgFrameSceneLayer);
      popup.Draw(&drawContext, &textCache, fontSize, kRpgFrameMessageLayer);
      break;
    default: break;
  }
  if (fadeMode != 0) {
    // A fade without a duration counts as complete, which also avoids the division by zero.
    float t = fadeSeconds > 0.0f ? std::clamp(fadeElapsed / fadeSeconds, 0.0f, 1.0f) : 1.0f;
    if (fadeMode == 2) t = 1.0f - t;
    // Adding 0.5 rounds to the nearest step: halfway through, 127.5 becomes alpha 128. The shift
    // leaves the colour bits at zero, so the fade is black.
    const auto alpha = static_cast<std::uint32_t>(t * 255.0f + 0.5f);
    drawContext.FillRect(0, 0, static_cast<float>(viewWidth), static_cast<float>(viewHeight), alpha << 24,
                         kRpgFrameFadeLayer);
  }
  drawContext.UploadCanvases();
  // Taken after all drawing so that the counts include this frame's text; ProfileCounters hands
  // them on.
  const UiTextCache::FrameStats stats = textCache.TakeFrameStats();
  textFrameCount = stats.layouts;
  textFrameMs = stats.ms;
}

void Game2DRpgHost::ProfileCounters(GenreProfileSample* out) {
  out->tiles = drawnTileQuads;
  out->npcs = drawnNpcs;
  out->textNew = textFrameCount;
  out->textMs = textFrameMs;
  out->mode = scene;
}

// Builds the scenes' input from scratch, but compares with button and touch states kept from the
// previous call, so it must run once per frame. UpdateFrame calls it ahead of the fade check,
// which keeps those states current while no scene is open.
void Game2DRpgHost::BuildUiInput(const Game2DActionState& actions, const Game2DRawInput& input, float dt) {
  uiInput = UiInputState{};
  std::uint32_t held = 0, pressed_now = 0;
  for (int d = 0; d < 4; ++d) {
    if (RpgFrameHeld(actions, d)) held |= 1u << d;
    if (IsActionBitSet(actions, d)) pressed_now |= 1u << d;
  }
  uiInput.held |= held;
  uiInput.triggers |= directionRepeat.Update(held, pressed_now, dt);
  const auto pressed = [&actions](int action) { return IsActionBitSet(actions, action); };
  if (pressed(kRpgFrameActConfirm) || pressed(kRpgFrameActInteract) || pressed(kRpgFrameActJump) ||
      pressed(kRpgFrameActShot)) {
    uiInput.triggers |= kUiNavConfirm;
  }
  // Shot and jump confirm on the press only; they do not count as holding confirm.
  if (RpgFrameHeld(actions, kRpgFrameActConfirm) || RpgFrameHeld(actions, kRpgFrameActInteract)) {
    uiInput.held |= kUiNavConfirm;
  }
  if (pressed(kRpgFrameActCancel) || pressed(kRpgFrameActBomb)) uiInput.triggers |= kUiNavCancel;
  if (pressed(kRpgFrameActMenu) || pressed(kRpgFrameActPause)) uiInput.triggers |= kUiNavMenu;

  // Without focus both mouse buttons count as up.
  const bool valid = input.focus != 0;
  const bool left = valid && input.keys[kRpgFrameLeftButton] != 0;
  const bool right = valid && input.keys[kRpgFrameRightButton] != 0;
  if (right && !mouseRightWasDown) uiInput.triggers |= kUiNavCancel;
  mouseRightWasDown = right;

  const Game2DTouch* touch = nullptr;
  // The first finger that is down drives the pointer; others are ignored.
  for (const Game2DTouch& finger : input.fingers) {
    if (finger.id >= 0 && finger.down != 0) {
      touch = &finger;
      break;
    }
  }
  if (touch != nullptr) {
    uiInput.touch = uiInput.pointerActive = 1;
    uiInput.pointerX = touch->x;
    uiInput.pointerY = touch->y;
    uiInput.pointerPressed = touchWasActive ? 0 : 1;
  } else if (touchWasActive) {
    uiInput.touch = uiInput.pointerReleased = 1;
    uiInput.pointerX = input.mouseX;
    uiInput.pointerY = input.mouseY;
  } else if (input.mouseInside != 0) {
    uiInput.pointerActive = 1;
    uiInput.pointerX = input.mouseX;
    uiInput.pointerY = input.mouseY;
    uiInput.pointerPressed = left && !mouseLeftWasDown ? 1 : 0;
    uiInput.pointerReleased = !left && mouseLeftWasDown ? 1 : 0;
  }
  // Stored last, because the branches above compare against the previous frame.
  touchWasActive = touch != nullptr;
  mouseLeftWasDown = left;
}

}  // namespace torvex::game2d
