// What the slot and resume writers ask of other subsystems. Start-up installs
// the real services; each unset member answers the neutral result (no scene
// replay, saving allowed, variables as given, no backlog, 20 slots, no
// notice).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/render/shown_frame_pixels.h"

namespace torvex {

using ResumeVariables = std::unordered_map<std::string, std::int32_t>;

struct SaveServiceHooks {
  std::function<bool()> sceneReplayActive;
  /// Folds the variable-snapshot store into the saved variables.
  std::function<ResumeVariables(const ResumeVariables&)> buildSaveVariables;
  std::function<std::vector<std::uint8_t>()> backlogBlob;
  /// The 2D genre plug-in's save notifications.
  std::function<void()> saveBegin;
  std::function<void(bool ok)> saveEnd;
  std::function<int()> slotCount;
  /// Hands the last composed frame to `use`, its pixels valid for that call
  /// only; false when there is none. With `rows` below the frame's height
  /// only the rows a nearest-neighbour scale to that height takes: row i of
  /// the pixels is the frame's row i * height / rows.
  std::function<bool(std::uint32_t rows, const std::function<void(const ShownFramePixels&)>& use)> readFrame;
  /// Draws the thumbnail override image at that size; false when none applies.
  /// Unset, the override image is loaded through loadImage and fitted.
  std::function<bool(int width, int height, std::vector<std::uint8_t>* bgra)> renderThumbnailOverride;
  /// Loads an image by name (purpose tag for the log) as BGRA rows.
  std::function<bool(const std::string& name, const char* purpose, std::vector<std::uint8_t>* bgra, int* width,
                     int* height, int* stride)>
      loadImage;
  /// Shows a short notice to the player (the failure notice of a save write).
  std::function<void(const std::string& text)> showNotice;
  /// The texts a series push stores with its slot: the scene title variable
  /// and the text of the newest backlog entry.
  std::function<std::string()> sceneTitle;
  std::function<std::string()> lastBacklogText;
  /// The renderer's full-screen black layer: fades in over ms (black at once
  /// for 0), or stays black for holdMs and then fades out over ms.
  std::function<void(int ms)> blackFadeOut;
  std::function<void(int ms, int holdMs)> blackFadeIn;
  /// Whether that layer hides the whole screen and stays up.
  std::function<bool()> blackCovers;
};

void SetSaveServiceHooks(SaveServiceHooks hooks);
const SaveServiceHooks& GetSaveServiceHooks();

}  // namespace torvex
