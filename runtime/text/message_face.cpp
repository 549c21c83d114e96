/*
 * Keeps one current face path and picks it from two sources: a picture set by hand, or one derived
 * from the stand slots that standSource reports. Bindings tie a speaker name to a path prefix
 * (kind 0) or to a stand key with a crop (kind 1). A picture set by hand waits for OnSpeaker,
 * which attaches it to the speaker of the coming line; while the link is on, Update then drops it
 * once another stand picture or speaker takes over. Both sources end in SetFaceFile, and the free
 * functions act on one shared object.
 */
#include "runtime/text/message_face.h"

#include <algorithm>

#include "runtime/screens/character_state.h"
#include "runtime/text/message_window_extras.h"
#include "runtime/text/player_name.h"

namespace torvex {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The part before the last "_", when that "_" is neither first nor last.
std::string_view BaseOf(std::string_view name) {
  const std::size_t underscore = name.rfind('_');
  // "mia_a_smile" gives "mia_a"; "mia", "_mia" and "mia_" give an empty base.
  if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 >= name.size()) return {};
  return name.substr(0, underscore);
}

bool SameBase(std::string_view a, std::string_view b) {
  const std::string_view base = BaseOf(a);
  // The emptiness test keeps two names without a usable "_" from counting as related.
  return !base.empty() && base == BaseOf(b);
}

bool HasFolder(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

// Image names that begin with `key` and "_".
bool ImageOfKey(std::string_view image, std::string_view key) {
  // The size test demands a character after the "_" and keeps the index in range: for key "mia",
  // "mia_x" matches and "mia_" does not. Case matters here, so callers pass lower-cased text.
  return !key.empty() && image.size() > key.size() + 1 && image.starts_with(key) && image[key.size()] == '_';
}

}  // namespace

MessageFace& GetMessageFace() {
  static MessageFace* s_face = new MessageFace();  // never destroyed
  return *s_face;
}

void MessageFace::ResetForTest() {
  // The callbacks are moved out first because assigning a fresh object would clear them.
  std::function<void()> change = std::move(onChange);
  std::function<bool(int, FaceStandSlot*)> source = std::move(standSource);
  *this = MessageFace();
  onChange = std::move(change);
  standSource = std::move(source);
}

void MessageFace::Bind(const std::string& name, const std::string& prefix, const std::string& key) {
  if (name.empty()) return;
  if (prefix.empty()) {
    bindings.erase(name);
    return;
  }
  // The key may be empty: typed face names still get the prefix, but no stand can then supply a
  // linked face.
  bindings[name] = FaceBinding{0, prefix, Lower(key)};
}

void MessageFace::BindStand(const std::string& name, const std::string& key, int x, int y, int width, int height) {
  if (name.empty()) return;
  const std::string lower = Lower(key);
  if (lower.empty()) {
    bindings.erase(name);
    return;
  }
  bindings[name] = FaceBinding{1, {}, lower};
  // Crops are stored by key, not by name, so names sharing a key share the last crop given, and
  // erasing a binding leaves its crop behind. Negative sizes become 0.
  standCrops[lower] = StandCrop{std::clamp(x, -65536, 65536), std::clamp(y, -65536, 65536),
                                std::clamp(width, 0, 65536), std::clamp(height, 0, 65536)};
}

// An exact name wins; otherwise the key that FindPlayerNameKey gives for the name is looked up.
// The result points into the bindings and must not be kept across a call that erases the entry.
const FaceBinding* MessageFace::FindBinding(const std::string& name) const {
  if (auto it = bindings.find(name); it != bindings.end()) return &it->second;
  if (name.empty()) return nullptr;
  const std::string tag = FindPlayerNameKey(name);
  if (tag.empty()) return nullptr;
  const auto it = bindings.find(tag);
  return it != bindings.end() ? &it->second : nullptr;
}

const FaceBinding* MessageFace::FindStandBindingForImage(const std::string& image,
                                                          const std::string& speaker_name) const {
  const std::string lower = Lower(image);
  // The speaker's own stand binding wins over a longer key that belongs to someone else.
  if (auto it = bindings.find(speaker_name);
      it != bindings.end() && it->second.kind == 1 && ImageOfKey(lower, it->second.standKey)) {
    return &it->second;
  }
  const FaceBinding* best = nullptr;
  for (const auto& [name, binding] : bindings) {
    if (binding.kind != 1 || !ImageOfKey(lower, binding.standKey)) continue;
    // The longest key wins: with "mia" and "mia_b" bound, "mia_b_smile" belongs to "mia_b".
    if (best == nullptr || binding.standKey.size() > best->standKey.size()) best = &binding;
  }
  return best;
}

// A path with a folder is taken as it is. Otherwise a stand key that starts the image name comes
// before the speaker's binding, so another character's image keeps that character's key. With
// prefix "face/mia_", "smile" becomes "face/mia_smile"; an unbound speaker gets "face/smile".
std::string MessageFace::ResolveFaceFile(const std::string& face, const std::string& speaker_name) const {
  if (face.empty()) return {};
  if (HasFolder(face)) return face;
  if (const FaceBinding* stand = FindStandBindingForImage(face, speaker_name)) {
    return "@stand/" + stand->standKey + "/" + face;
  }
  const FaceBinding* binding = FindBinding(speaker_name);
  if (binding == nullptr) return "face/" + face;
  if (binding->kind == 1) return "@stand/" + binding->standKey + "/" + face;
  return binding->facePrefix + face;
}

void MessageFace::ShowManual(const std::string& face_file, const std::string& speaker_name) {
  manualFace = true;
  manualThisLine = true;
  manualSpeaker = speaker_name;
  manualFaceName.clear();
  SetFaceFile(face_file);
}

void MessageFace::ShowForSpeaker(const std::string& face, const std::string& speaker_name) {
  ShowManual(ResolveFaceFile(face, speaker_name), speaker_name);
  // Must follow ShowManual, which clears this name. Paths with a folder are not remembered, since
  // they resolve alike for any speaker.
  if (!face.empty() && !HasFolder(face)) manualFaceName = face;
}

void MessageFace::SetFaceFile(const std::string& face_file) {
  if (face_file == faceFile) return;
  faceFile = face_file;
  Changed();
}

// Both results stay empty when no usable stand is found. The source key identifies the slot and
// image behind the face, so Update can tell a new stand picture from an unchanged one.
void MessageFace::ComputeLinkedFace(std::string* face_file, std::string* source_key) const {
  face_file->clear();
  source_key->clear();
  const FaceBinding* binding = FindBinding(speaker);
  if (binding == nullptr || binding->standKey.empty() || !standSource) return;
  int chosen = -1;
  int same_base = -1;
  FaceStandSlot chosen_slot, base_slot;
  for (int i = 0; i < kStandSlots; ++i) {
    FaceStandSlot slot;
    if (!standSource(i, &slot) || !slot.shown || slot.fadingOut || slot.imagePath.empty()) continue;
    slot.id = Lower(slot.id);
    // The loop runs through all slots, so the last exact match wins. A slot sharing just the base,
    // such as "mia_b" for key "mia_a", serves when there is no exact match.
    if (slot.id == binding->standKey) {
      chosen = i;
      chosen_slot = slot;
    } else if (SameBase(slot.id, binding->standKey)) {
      same_base = i;
      base_slot = slot;
    }
  }
  if (chosen < 0) {
    if (same_base < 0) return;
    chosen = same_base;
    chosen_slot = base_slot;
  }
  const std::string& key = chosen_slot.id;
  const std::string& path = chosen_slot.imagePath;
  if (binding->kind == 1) {
    const std::string head = path.substr(0, path.find('+'));
    *face_file = HasFolder(head) || key.empty() ? "@stand/" + path : "@stand/" + key + "/" + path;
  } else {
    // The face name comes from the part after the last "+", without folders and with commas turned
    // to "_". With prefix "face/", "body+st/mia,smile" gives "face/mia_smile|face/smile": two
    // candidates that SplitFaceCandidates separates.
    std::string name = path.substr(path.rfind('+') == std::string::npos ? 0 : path.rfind('+') + 1);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::replace(name.begin(), name.end(), ',', '_');
    if (!name.empty()) {
      *face_file = binding->facePrefix + name;
      const std::size_t underscore = name.rfind('_');
      if (underscore != std::string::npos && underscore + 1 < name.size()) {
        *face_file += "|" + binding->facePrefix + name.substr(underscore + 1);
      }
    }
  }
  *source_key = key + "|" + std::to_string(chosen) + "|" + path;
}

void MessageFace::Update(bool force) {
  std::string face, key;
  ComputeLinkedFace(&face, &key);
  const bool same_source = key == linkedSourceKey;
  linkedSourceKey = key;
  const bool own_manual = manualFace && manualSpeaker == speaker;
  if (!key.empty()) {
    // A picture set by hand for this speaker survives as long as the stand source is unchanged.
    if (own_manual && same_source) return;
    manualFace = false;
    SetFaceFile(face);
    return;
  }
  // Without a stand source, a picture set by hand goes only on a forced update with a different
  // speaker.
  if (!manualFace || (!own_manual && force)) {
    manualFace = false;
    SetFaceFile({});
  }
}

void MessageFace::Refresh() {
  // A picture set by hand that still waits for its line must not be replaced by a stand change.
  if (linked && !manualThisLine) Update(false);
}

void MessageFace::OnSpeaker(const std::string& name) {
  speaker = name;
  SpeakerFocusState& focus = GetSpeakerFocus();
  const FaceBinding* binding = FindBinding(name);
  const std::string target = binding != nullptr ? Lower(binding->standKey) : std::string();
  const bool named = !name.empty();
  // A nameless line leaves the previous focus in place when keep_speaker is on.
  const bool keep = !named && focus.keep_speaker && focus.speaker_set;
  if (!keep && !(focus.speaker_set && focus.speaker_named == named && focus.speaker == target)) {
    focus.speaker = target;
    focus.speaker_set = true;
    focus.speaker_named = named;
    focus.dirty = true;
  }
  if (manualThisLine) {
    manualThisLine = false;
    if (manualFace) {
      // The picture was resolved for the speaker before this line, so a plain name is resolved
      // again when the speaker differs.
      if (!manualFaceName.empty() && name != manualSpeaker) SetFaceFile(ResolveFaceFile(manualFaceName, name));
      manualFaceName.clear();
      manualSpeaker = name;
      std::string face;
      // Records the present stand source without using its face; otherwise the next Update would
      // see a new source and drop the picture just kept. It relies on speaker being set above.
      ComputeLinkedFace(&face, &linkedSourceKey);
      return;
    }
  }
  if (linked) Update(true);
}

void MessageFace::SetLink(bool on) {
  // Turning the link on also undoes a hide made by hand for this line, even if the link was
  // already on.
  const bool hidden_by_hand = on && manualThisLine && manualFace && faceFile.empty();
  if (on == linked && !hidden_by_hand) return;
  linked = on;
  if (on) {
    // Forgetting the source makes any stand found count as new, so Update can replace an older
    // picture set by hand.
    linkedSourceKey.clear();
    if (manualThisLine) {
      if (!manualFace || !faceFile.empty()) return;
      manualFace = false;
      manualThisLine = false;
      manualSpeaker.clear();
      manualFaceName.clear();
    }
    Update(true);
    return;
  }
  if (!manualFace) SetFaceFile({});
}

void MessageFace::SetLinkDefault(bool on) {
  // Compared before the default is overwritten: a link state that differs from the old default is
  // left alone.
  const bool was_default = linked == linkDefault;
  linkDefault = on;
  if (was_default) SetLink(on);
}

// Bindings, crops and the link default survive a reset.
void MessageFace::Reset() {
  SpeakerFocusState& focus = GetSpeakerFocus();
  focus.speaker_set = false;
  focus.speaker_named = false;
  focus.speaker.clear();
  focus.dirty = true;
  manualFace = false;
  manualThisLine = false;
  manualSpeaker.clear();
  manualFaceName.clear();
  speaker.clear();
  linkedSourceKey.clear();
  linked = linkDefault;
  SetFaceFile({});
}

void MessageFace::Restore(const std::string& face, bool extended, bool face_linked, bool face_manual,
                          const std::string& manual_speaker, const std::string& saved_speaker) {
  manualFaceName.clear();
  if (extended) {
    linked = face_linked;
    manualFace = face_manual;
    manualSpeaker = manual_speaker;
    speaker = saved_speaker;
    manualThisLine = false;
  } else {
    linked = linkDefault;
    // Without the extended state, a non-empty face counts as set by hand for the coming line, so
    // the next OnSpeaker adopts it.
    manualFace = !face.empty();
    manualThisLine = manualFace;
    manualSpeaker.clear();
    speaker.clear();
  }
  SetFaceFile(face);
  std::string unused;
  // Runs after speaker is restored, so the next Update does not mistake the same stand for a new
  // one.
  ComputeLinkedFace(&unused, &linkedSourceKey);
}

// An exact crop comes first, then the speaker's key if it shares the image's base, then the
// smallest key with that base. For "mia_d" with crops "mia_a" and "mia_c", a speaker bound to
// "mia_c" gets that one, others "mia_a". On false, crop is left untouched.
bool MessageFace::GetStandCrop(const std::string& image_name, StandCrop* crop) const {
  const std::string lower = Lower(image_name);
  if (auto it = standCrops.find(lower); it != standCrops.end()) {
    *crop = it->second;
    return true;
  }
  std::string speaker_key;
  if (auto it = bindings.find(speaker); it != bindings.end() && it->second.kind == 1) {
    speaker_key = it->second.standKey;
  }
  const std::string* chosen = nullptr;
  if (!speaker_key.empty() && speaker_key != lower && SameBase(speaker_key, lower) &&
      standCrops.contains(speaker_key)) {
    chosen = &standCrops.find(speaker_key)->first;
  } else {
    for (const auto& [key, rect] : standCrops) {  // byte order: the first is the smallest
      if (key != lower && SameBase(key, lower)) {
        chosen = &key;
        break;
      }
    }
  }
  if (chosen == nullptr) return false;
  *crop = standCrops.at(*chosen);
  return true;
}

// The face commands act for the current speaker; a plain face name is
// resolved again when the next line has another speaker.
void ShowMessageFace(const std::string& spec) {
  MessageFace& face = GetMessageFace();
  face.ShowForSpeaker(spec, face.speaker);
}
// Hiding is an empty picture set by hand, so a stand change does not bring the face back during
// this line.
void HideMessageFace() { GetMessageFace().ShowManual({}, GetMessageFace().speaker); }
std::string GetMessageFaceName() { return GetMessageFace().faceFile; }
void SetMessageFaceLink(bool on) { GetMessageFace().SetLink(on); }
bool GetMessageFaceLink() { return GetMessageFace().linked; }
bool GetMessageFaceLinkDefault() { return GetMessageFace().linkDefault; }

bool FaceFileIsStandCrop(std::string_view face_file) {
  // Seven is the length of "@stand/"; the bare prefix does not count.
  return face_file.size() > 7 && face_file.starts_with("@stand/");
}

std::string StandCropPath(std::string_view face_file) {
  return face_file.starts_with("@stand/") ? std::string(face_file.substr(7)) : std::string();
}

std::vector<std::string> SplitFaceCandidates(std::string_view face_file) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= face_file.size()) {
    const std::size_t bar = face_file.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? face_file.size() : bar;
    // Empty pieces are skipped: "a||b|" gives "a" and "b", and an empty string gives an empty
    // list.
    if (end > start) out.emplace_back(face_file.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace torvex
