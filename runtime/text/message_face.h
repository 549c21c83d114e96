// The message face window: a small picture of the speaker inside the message
// window. A face is set by hand (script or the face commands) or, while the
// face is linked, follows the speaker's binding and the stand image that the
// speaker's character shows. `onChange` (installed at start-up) lets the face
// window image reload and lay out. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

struct FaceBinding {
  std::int32_t kind = 0;  ///< 0 face prefix, 1 stand crop
  std::string facePrefix;
  std::string standKey;   ///< lower case
};

/// A rectangle of a stand image, in its pixels.
struct StandCrop {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

/// What the face link reads of one character layer.
struct FaceStandSlot {
  bool shown = false;
  bool fadingOut = false;
  std::string id;
  std::string imagePath;
};

class MessageFace final {
 public:
  static constexpr int kStandSlots = 10;

  std::int32_t areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
  std::int32_t textShift = -1;  ///< negative: automatic
  std::string faceFile;         ///< empty: no face
  std::map<std::string, FaceBinding> bindings;
  std::map<std::string, StandCrop> standCrops;
  bool linked = false;
  bool linkDefault = false;
  std::string speaker;
  bool manualFace = false;
  bool manualThisLine = false;
  std::string manualSpeaker;
  std::string manualFaceName;
  std::string linkedSourceKey;
  std::function<void()> onChange;
  /// Slot 0..9 of the character display; false (or unset) for none.
  std::function<bool(int slot, FaceStandSlot* out)> standSource;

  void Bind(const std::string& name, const std::string& prefix, const std::string& key);
  void BindStand(const std::string& name, const std::string& key, int x, int y, int width, int height);
  const FaceBinding* FindBinding(const std::string& name) const;
  std::string ResolveFaceFile(const std::string& face, const std::string& speaker_name) const;
  void ShowManual(const std::string& face_file, const std::string& speaker_name);
  void ShowForSpeaker(const std::string& face, const std::string& speaker_name);
  void SetFaceFile(const std::string& face_file);
  void SetLink(bool on);
  void SetLinkDefault(bool on);
  void OnSpeaker(const std::string& name);
  void Refresh();
  void Update(bool force);
  void Reset();
  /// State from a visual-state chunk.
  void Restore(const std::string& face, bool extended, bool face_linked, bool face_manual,
               const std::string& manual_speaker, const std::string& saved_speaker);
  bool GetStandCrop(const std::string& image_name, StandCrop* crop) const;
  /// The linked face of `speaker` and the stand it was computed from.
  void ComputeLinkedFace(std::string* face_file, std::string* source_key) const;
  /// Every field back to its initial value but the callbacks (tests).
  void ResetForTest();

 private:
  const FaceBinding* FindStandBindingForImage(const std::string& image, const std::string& speaker_name) const;
  void Changed() const {
    if (onChange) onChange();
  }
};

MessageFace& GetMessageFace();

bool FaceFileIsStandCrop(std::string_view face_file);
/// What follows "@stand/"; empty for any other face file.
std::string StandCropPath(std::string_view face_file);
/// The pieces between "|", empty ones dropped.
std::vector<std::string> SplitFaceCandidates(std::string_view face_file);

/// The script objects MessageFace, BgMovie, Vertical and PlayerName, which
/// CallMessageAidMethod answers.
bool IsMessageAidObjectName(std::string_view object);
/// Their binder; false when not handled.
bool CallMessageAidMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                          BuiltinValue* result);

/// The SCX1 visual-state chunk of the face, the background movie, vertical
/// writing and the player names (version 5).
std::vector<std::uint8_t> WriteMessageAidChunk();
/// False (nothing changed) when the chunk is refused.
bool ReadMessageAidChunk(const std::uint8_t* data, std::size_t size);
/// The background movie the chunk asks for, as ReadMessageAidChunk would
/// play it; empty for none or a refused chunk. Changes nothing.
std::string BgMovieOfMessageAidChunk(const std::uint8_t* data, std::size_t size);
/// The state of a snapshot without the chunk, and of a new scenario: no
/// face, no background movie, vertical writing at its default, no set player
/// names (kept on the return to the title).
void ResetMessageAids(bool keep_player_names = false);

}  // namespace torvex
