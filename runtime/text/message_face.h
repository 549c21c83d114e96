// The message face window's crop rectangles: which part of a face picture
// the face window shows, kept per face base name (folder and extension
// dropped, letter case kept). Main thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace torvex {

struct FaceCrop {
  int x = 0, y = 0, width = 0, height = 0;
};

class MessageFace final {
 public:
  /// The crop of face `face_name`; false when none is set.
  bool GetCrop(std::string_view face_name, FaceCrop* crop) const {
    const auto it = m_crops.find(BaseName(face_name));
    if (it == m_crops.end()) return false;
    *crop = it->second;
    return true;
  }
  void SetCrop(std::string_view face_name, const FaceCrop& crop) { m_crops[BaseName(face_name)] = crop; }
  void ClearCrops() { m_crops.clear(); }
  /// The face window follows the speaker's bound face.
  static void FollowSpeaker(const std::string& speaker);

  static std::string BaseName(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
  }

 private:
  std::map<std::string, FaceCrop> m_crops;
};

/// The face window's state.
inline MessageFace& GetMessageFace() {
  static MessageFace s_face;
  return s_face;
}

}  // namespace torvex
