// The screen filter slots, the cut-ins with their split lines, the cut-in
// image cache, and the scene-transition record: plain records that the
// renderer and the save read. Owned by the screen effects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/render/screen_effect_math.h"

namespace torvex {

/// The four filter slots (1..4 at index 0..3) and their change counter.
struct FilterSlotState {
  std::array<FilterState, 4> slots;
  std::uint32_t changes = 0;
};
FilterSlotState& GetFilterState();
/// Slot n (1..4); any other n gives one shared record of a free slot
/// (inactive, target index -1).
const FilterState& GetScreenFilterSlot(const FilterSlotState& state, int n);

/// Sets slot 1..4 (other numbers: nothing) to ease towards `params` over
/// `durationMs` (clamped to 0..60000) with `easing` (above 3: 3), from the
/// values it shows when it keeps its target, else from the neutral set.
/// An index outside -1..63 becomes -1. Cancels a running clear.
void SetFilterSlot(FilterSlotState& state, int slot, int targetKind, int targetIndex, const FilterParams& params,
                   float durationMs, unsigned easing, double nowMs);
/// Slot 0 clears 1..4; other numbers outside 1..4 do nothing. Without a
/// duration an active slot is freed at once; with one it fades from what
/// it shows to neutral (glitch timing kept) and is freed at the end.
void ClearFilterSlot(FilterSlotState& state, int slot, float durationMs, unsigned easing, double nowMs);
/// The values the slot shows at `nowMs`.
FilterParams EvaluateFilterParams(const FilterState& slot, double nowMs);
/// The target values of an active, not clearing slot 1..4; else neutral.
FilterParams GetFilterParams(const FilterSlotState& state, int slot);
/// Ends every running transition: clearing slots are freed, the others jump
/// to their target values.
void FinishFilterTransitions(FilterSlotState& state, double nowMs);
/// Frees the clearing slots whose fade is over; true when any was freed.
bool ReleaseFinishedFilterClears(FilterSlotState& state, double nowMs);
/// Slot n (1..4) of the process-wide state, or a free slot for any other n.
const FilterState& FilterSlotAt(int n);
/// A filter slot with nothing set (ease mode 3, noise seed 1).
FilterState EmptyFilterSlot();
void ResetFilterState(FilterSlotState& state);

struct CutInClipLine {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// One cut-in: the picture (image, crop_*), its frame in design pixels
/// (pos_*; 0 width or height follows the crop's aspect), cover fit when
/// flag_a, base zoom and pan, the zoom move (drift_*: pan movement, zoom
/// factor and duration, started at appear_time), the slant edges
/// (clip_count lines relative to the frame), border and background, the
/// entry and exit styles (in_kind, out_kind; 6 slides by extra_a, extra_b)
/// with their durations and easing, the order z, the pass (above) and the
/// state (0 entering, 1 shown, 2 leaving) since start_time.
struct CutInSlot {
  bool active = false;
  int state = 1;
  std::string image;
  std::int32_t crop_x = 0, crop_y = 0, crop_w = 0, crop_h = 0;
  std::int32_t pos_x = 0, pos_y = 0, pos_w = 0, pos_h = 0;
  bool flag_a = false;
  float zoom = 1.0f;
  float pan_x = 0.0f, pan_y = 0.0f;
  float drift_x = 0.0f, drift_y = 0.0f, drift_zoom = 1.0f;
  std::int32_t drift_ms = 0;
  int clip_count = 0;
  std::array<CutInClipLine, 2> clips;
  std::uint32_t border_color = 0xFFFFFF;
  bool background = false;
  std::uint32_t background_color = 0;
  int border_w = 0;
  int in_kind = 1;
  int out_kind = 1;
  float extra_a = 0.0f, extra_b = 0.0f;
  int in_ms = 300;
  int out_ms = 300;
  int delay = 0;
  int ease = 2;
  int z = 0;
  bool above = false;
  int opacity = 100;
  double appear_time = 0.0;
  double start_time = 0.0;
};

/// A split line: grows over line_ms from start_time while state is 0,
/// leaves over out_ms while state is 2; width is its thickness.
struct CutInSplitEntry {
  bool active = false;
  int state = 1;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t color = 0;
  float width = 8.0f;
  int line_ms = 0;
  int delay = 0;
  int out_ms = 200;
  int z = 0;
  bool above = false;
  double start_time = 0.0;
};

/// Cut-in slots 1..8 and split entries at index 0..7.
struct CutInState {
  std::array<CutInSlot, 8> slots;
  std::array<CutInSplitEntry, 8> splits;
  std::uint32_t changes = 0;
};
CutInState& GetCutInState();
void ResetCutInState(CutInState& state);

/// Copies with every field clamped to its range (NaN counts as the lower
/// bound; an unknown transition becomes a fade); a slot's clip edges end at
/// the first one shorter than 0.001.
CutInSlot SanitizeCutinSlot(const CutInSlot& slot);
CutInSplitEntry SanitizeCutinLine(const CutInSplitEntry& entry);
/// 1 to 260 bytes, no "..", no ":", not starting with "/" or "\\", no
/// control byte: a picture name the cut-ins and saves accept.
bool IsUsableCutInImageName(const std::string& name);
/// Stores slot n (1..8; others nothing) at `now` (steady ms): entering when
/// it has an in transition and time, else shown; a delay postpones both,
/// and a delayed cut-in without transition appears at once when it ends.
void StoreCutinSlot(CutInState& state, int n, const CutInSlot& slot, double now);
/// Stores split line n (1..8): shown when it has no draw time or delay.
void StoreCutinLine(CutInState& state, int n, const CutInSplitEntry& line, double now);
/// Slot 0 clears 1..8. `outKind` 0..6 replaces the out transition (other
/// values keep it), `ms` >= 0 the out time. With a transition and a time
/// the slot leaves from the share it shows, else it is freed at once; its
/// split line leaves over its out time.
void ClearCutinSlot(CutInState& state, int n, int outKind, int ms, double now);
/// Whole milliseconds until every entering or leaving slot and line stands
/// still (drifts do not count).
int CutinRemainingMs(const CutInState& state, double now);
/// Ends every move at once: leaving slots and lines are freed, entering ones
/// shown, drifts jump to their end.
void FinishCutinTransitions(CutInState& state, double now);
/// The per-frame step: entering slots and lines whose time is over are
/// shown, leaving ones freed; true when any changed.
bool AdvanceCutinPhases(CutInState& state, double now);
/// True while a slot or line enters or leaves, or a slot drifts.
bool CutinsMoving(const CutInState& state, double now);

struct CutInImageCacheEntry {
  std::string image;
  std::int32_t texture = 0;  ///< 0 or less: none
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// What the cut-in drawing keeps between frames: the loaded picture of each
/// slot, the 1x1 colour textures (at most 16, oldest first) and the device
/// and texture generations they were made for.
struct CutinDrawState {
  std::array<CutInImageCacheEntry, 8> cache;
  std::uint8_t restored = 0;  ///< set by a load: the cut-in records were replaced
  std::vector<std::pair<std::uint32_t, std::int32_t>> colours;
  std::uint32_t deviceGeneration = 0, textureGeneration = 0;
};
CutinDrawState& GetCutinDrawState();

/// The picture a scene transition covers the screen with, in design pixels.
struct SceneTransCover {
  std::int32_t enabled = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t image_id = 0;
  float scale = 0.0f;
};

/// The scene transition that runs, and what a load left to start again.
struct SceneTransitionState {
  bool active = false;
  SceneTransCover cover;
  std::string definition;
  std::vector<std::string> fx_items;
  std::vector<std::string> params;  ///< key=value of the running transition
  bool pending = false;
  std::string pending_definition;
  std::vector<std::string> pending_params;  ///< key=value
};
SceneTransitionState& GetSceneTransitionState();

/// The 18 built-in scene-transition type names, in their fixed order.
const std::vector<std::string>& GetBuiltinSceneTransTypes();
/// True for one of the 18 built-in type names (exact case).
bool IsBuiltinSceneTransType(const std::string& name);

}  // namespace torvex
