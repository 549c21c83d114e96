/*
 * Keeps one set of pictures, layout and animation per dialog kind and turns their names into paths
 * the image loader can open. The script setters join relative names to the skin folder and store
 * them in the DialogImageSkin singleton; PrepareAssets then copies a kind's entry, resolves its
 * paths afresh and checks the required pictures. Set the folder before the pictures, because
 * relative names are joined to it at the moment they are given. SetDialogImageAssets replaces a
 * kind's whole entry, so panel, message, suspend pictures, layout and animation have to be set
 * after it.
 */
#include "runtime/dialogs/dialog_image_skin.h"

#include <algorithm>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/dialogs/dialog_image_loader.h"
#include "runtime/media/media_folders.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::string_view kPackPrefix = "pack:///";

std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// An empty folder stays empty; adding a slash would turn it into the root.
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A drive form, a network form or a rooted path (after `\` became '/').
bool IsRootedSkinPath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '/');
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// A folder that bears the picture's name does not count as a picture.
bool IsDiskFile(const std::string& path) { return FileExists(path) && !DirectoryExists(path); }

// The name's extension starts at its last '.' after the last separator.
bool HasExtension(const std::string& path) {
  // The separator test keeps a dot in a folder name from counting: "v1.2/btn" has no extension,
  // "v1.2/btn.png" has one.
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Replaces an extension or adds one: with ".vkc" both "btn.png" and "btn" become "btn.vkc".
std::string WithExtension(const std::string& path, const std::string& dot_extension) {
  if (!HasExtension(path)) return path + dot_extension;
  return path.substr(0, path.rfind('.')) + dot_extension;
}

// The picture of the language overlay for a name inside the skin folder.
std::string FindOverlayPicture(const std::string& relative) {
  StorageResolver& resolver = StorageResolver::Instance();
  std::string out;
  if (resolver.ResolveOverlayFile(relative, &out)) return out;
  // A name that states its extension is looked up as written; the guesses below are for bare
  // names, and the first hit in list order wins.
  if (HasExtension(relative)) return {};
  for (const char* extension : {".vkc", ".png", ".jpg", ".bmp"}) {
    if (resolver.ResolveOverlayFile(relative + extension, &out)) return out;
  }
  return {};
}

// Rebuilds an entry from the default pictures while carrying over what the script set. Whatever is
// not copied here falls back to the default, so a new per-kind setting must be added to this list
// or PrepareAssets drops it at the next question. The panel and message survive a question but not
// a change of folder.
ImageConfirmRequest DefaultsKeepingSettings(const ImageConfirmRequest& defaults, const ImageConfirmRequest& old,
                                            bool keep_panel_and_message) {
  ImageConfirmRequest next = defaults;
  next.customLayout = old.customLayout;
  std::copy(std::begin(old.yesPos), std::end(old.yesPos), next.yesPos);
  std::copy(std::begin(old.noPos), std::end(old.noPos), next.noPos);
  std::copy(std::begin(old.suspendPos), std::end(old.suspendPos), next.suspendPos);
  next.animation = old.animation;
  std::copy(std::begin(old.suspendPaths), std::end(old.suspendPaths), next.suspendPaths);
  if (keep_panel_and_message) {
    next.panelPath = old.panelPath;
    next.messagePath = old.messagePath;
  }
  return next;
}

std::string FolderJoined(const std::string& path) {
  const std::string slashed = WithSlashes(path);
  if (slashed.empty() || IsRootedSkinPath(slashed)) return slashed;
  return DialogImageSkin::Instance().Folder() + slashed;
}

}  // namespace

DialogImageSkin& DialogImageSkin::Instance() {
  static DialogImageSkin skin;
  return skin;
}

ImageConfirmRequest DialogImageSkin::DefaultAssets() const {
  ImageConfirmRequest request;
  const auto in_folder = [this](std::string_view name) { return ResolveSkinImagePath(m_folder + std::string(name)); };
  request.backgroundPath = in_folder("dialog_end.png");
  // The order fixes the meaning of the array indexes. Index 0, the "off" picture, is the one
  // PrepareAssets insists on and DumpDialogImageLayout measures.
  const char* const kStates[4] = {"off", "over", "on", "na"};
  for (int i = 0; i < 4; ++i) {
    request.yesPaths[i] = in_folder(std::string("btn_yes_") + kStates[i] + ".png");
    request.noPaths[i] = in_folder(std::string("btn_no_") + kStates[i] + ".png");
  }
  return request;
}

void DialogImageSkin::SetFolder(const std::string& folder) {
  // Has to come before DefaultAssets, which reads m_folder. Entries with explicit pictures keep
  // the paths they were given under the former folder.
  m_folder = WithTrailingSlash(WithSlashes(folder));
  const ImageConfirmRequest defaults = DefaultAssets();
  for (auto& [kind, entry] : m_entries) {
    if (!entry.explicitAssets) entry.assets = DefaultsKeepingSettings(defaults, entry.assets, false);
  }
}

// Even a lookup through here creates the entry, after which InheritAlias does nothing for that
// kind. The reference stays valid while other kinds are added, since map nodes do not move.
DialogSkinEntry& DialogImageSkin::Entry(const std::string& kind) {
  auto it = m_entries.find(kind);
  if (it == m_entries.end()) it = m_entries.emplace(kind, DialogSkinEntry{DefaultAssets(), false}).first;
  return it->second;
}

const DialogSkinEntry* DialogImageSkin::Find(const std::string& kind) const {
  const auto it = m_entries.find(kind);
  return it == m_entries.end() ? nullptr : &it->second;
}

// Must run before anything calls Entry or SetAssets for the kind, because an existing entry is
// left alone. The copy is a snapshot that includes the explicitAssets flag; later changes to the
// alias do not reach it.
void DialogImageSkin::InheritAlias(const std::string& kind, const std::string& alias) {
  if (kind.empty() || alias.empty() || kind == alias || m_entries.count(kind) != 0) return;
  const auto it = m_entries.find(alias);
  if (it == m_entries.end()) return;
  DialogSkinEntry copy = it->second;
  copy.assets.messagePath.clear();
  copy.assets.message = DialogBitmap{};
  m_entries.emplace(kind, std::move(copy));
}

void DialogImageSkin::SetAssets(const std::string& kind, const ImageConfirmRequest& request) {
  m_entries[kind] = DialogSkinEntry{request, true};
}

// Leaves explicitAssets as it is, so a kind with just a panel still follows the folder's default
// background and buttons. An empty path removes the panel.
void DialogImageSkin::SetPanel(const std::string& kind, const std::string& path) {
  Entry(kind).assets.panelPath = ResolveSkinImagePath(path);
}

void DialogImageSkin::SetMessage(const std::string& kind, const std::string& path) {
  Entry(kind).assets.messagePath = ResolveSkinImagePath(path);
}

void DialogImageSkin::SetSuspendAssets(const std::string& kind, const std::string (&paths)[4]) {
  DialogSkinEntry& entry = Entry(kind);
  for (int i = 0; i < 4; ++i) entry.assets.suspendPaths[i] = ResolveSkinImagePath(paths[i]);
}

// Positions are stored as x, y pairs. The customLayout flag then stays set until SetAssets or
// Reset replaces or drops the entry.
void DialogImageSkin::SetLayout(const std::string& kind, int yes_x, int yes_y, int no_x, int no_y) {
  ImageConfirmRequest& assets = Entry(kind).assets;
  assets.customLayout = true;
  assets.yesPos[0] = yes_x;
  assets.yesPos[1] = yes_y;
  assets.noPos[0] = no_x;
  assets.noPos[1] = no_y;
}

void DialogImageSkin::SetAnimation(const std::string& kind, int animation) {
  // Out-of-range values are pulled to the nearest end: -1 becomes 0 and 7 becomes 3.
  Entry(kind).assets.animation = std::clamp(animation, 0, 3);
}

std::string DialogImageSkin::ResolveFile(const std::string& path) const {
  if (path.empty()) return {};
  // The overlay is asked by the name below the skin folder, so the path must be longer than the
  // folder and start with it. With the folder "C:/game/system/dialog/",
  // "C:/game/system/dialog/btn_no_on.png" is looked up as "btn_no_on.png".
  if (!GetOverlayDir().empty() && path.size() > m_folder.size() && !m_folder.empty() &&
      StartsWithNoCase(path, m_folder)) {
    const std::string hit = FindOverlayPicture(path.substr(m_folder.size()));
    if (!hit.empty()) return hit;
  }
  return ResolveSkinImagePath(path);
}

std::string DialogImageSkin::ResolveRelative(const std::string& name) const {
  if (name.empty()) return {};
  const std::string slashed = WithSlashes(name);
  // Keeps the name inside the skin folder: ".." could climb out of it and ':' could name a drive.
  // The test is for the plain characters, so "a..b" is refused too.
  if (slashed.find("..") != std::string::npos || slashed.find(':') != std::string::npos) return {};
  const std::string resolved = ResolveFile(m_folder + slashed);
  if (resolved.starts_with(kPackPrefix)) return resolved;
  return SkinFileExists(resolved) ? resolved : std::string();
}

void DialogImageSkin::Reset() {
  m_folder.clear();
  m_entries.clear();
}

void SetDialogImageDirectory(const std::string& text) {
  std::string folder = WithSlashes(text);
  if (folder.empty()) {
    DialogImageSkin::Instance().SetFolder({});
    return;
  }
  const std::string lower = AsciiToLower(folder);
  // Backslashes are already converted, so "System\" arrives here as "system/" and matches.
  if (lower == "system" || lower == "system/") folder = "system/dialog";
  if (!IsRootedSkinPath(folder)) {
    const std::string exe_folder = WithTrailingSlash(GetExeDirectory());
    const std::string data_root = WithSlashes(WideToUtf8(GetDataRootW()));
    std::string chosen = exe_folder + folder;
    if (!data_root.empty()) {
      // With the executable in "C:/game/", data root "data" and folder "system/dialog", this tries
      // "C:/game/data/system/dialog" and falls back to "C:/game/system/dialog" when that folder
      // does not exist.
      const std::string variant = WithTrailingSlash(exe_folder + data_root) + folder;
      if (DirectoryExists(WithTrailingSlash(variant))) chosen = variant;
    }
    folder = chosen;
  }
  DialogImageSkin::Instance().SetFolder(folder);
}

std::string GetDialogImageDirectory() { return DialogImageSkin::Instance().Folder(); }

bool PrepareAssets(const std::string& kind, ImageConfirmRequest* out) {
  DialogImageSkin& skin = DialogImageSkin::Instance();
  DialogSkinEntry& entry = skin.Entry(kind);
  // A default skin follows the current folder, and finds a picture that
  // appeared since the last question.
  if (!entry.explicitAssets) entry.assets = DefaultsKeepingSettings(skin.DefaultAssets(), entry.assets, true);
  *out = entry.assets;
  // Resolution works on the copy, so overlay hits are not stored in the entry and the overlay is
  // searched again at the next question.
  out->backgroundPath = skin.ResolveFile(out->backgroundPath);
  out->panelPath = skin.ResolveFile(out->panelPath);
  out->messagePath = skin.ResolveFile(out->messagePath);
  for (int i = 0; i < 4; ++i) {
    out->yesPaths[i] = skin.ResolveFile(out->yesPaths[i]);
    out->noPaths[i] = skin.ResolveFile(out->noPaths[i]);
  }
  // The suspend button is optional; an empty first picture means the kind has none.
  if (!out->suspendPaths[0].empty()) {
    for (std::string& path : out->suspendPaths) path = skin.ResolveFile(path);
  }
  // Points into *out, so the check sees the resolved paths. It stops at the first missing picture;
  // a missing panel, message or other button state does not fail the call.
  const std::pair<const char*, const std::string*> kRequired[] = {
      {"background", &out->backgroundPath}, {"yes.normal", &out->yesPaths[0]}, {"no.normal", &out->noPaths[0]}};
  for (const auto& [name, path] : kRequired) {
    if (!SkinFileExists(*path)) {
      DebugOut(std::string("[Dialog][Image] missing ") + name + ": " + *path + "\n");
      return false;
    }
  }
  return true;
}

// Paths are just made absolute here; PrepareAssets looks up the files at each question.
void SetDialogImageAssets(const std::string& kind, const std::string& background, const std::string (&yes)[4],
                          const std::string (&no)[4]) {
  const std::string& folder = DialogImageSkin::Instance().Folder();
  ImageConfirmRequest request;
  request.backgroundPath = MakePathAbsoluteTo(folder, background);
  for (int i = 0; i < 4; ++i) {
    request.yesPaths[i] = MakePathAbsoluteTo(folder, yes[i]);
    request.noPaths[i] = MakePathAbsoluteTo(folder, no[i]);
    // Index 0 is filled in the first round, so later empty states can borrow it: {"y.png", "",
    // "y_on.png", ""} uses y.png for states 1 and 3. If the first is empty too, the state stays
    // empty.
    if (request.yesPaths[i].empty()) request.yesPaths[i] = request.yesPaths[0];
    if (request.noPaths[i].empty()) request.noPaths[i] = request.noPaths[0];
  }
  DialogImageSkin::Instance().SetAssets(kind, request);
}

void SetDialogImagePanel(const std::string& kind, const std::string& path) {
  DialogImageSkin::Instance().SetPanel(kind, FolderJoined(path));
}

void SetDialogImageMessage(const std::string& kind, const std::string& path) {
  DialogImageSkin::Instance().SetMessage(kind, FolderJoined(path));
}

void SetDialogImageSuspendAssets(const std::string& kind, const std::string (&images)[4]) {
  const std::string& folder = DialogImageSkin::Instance().Folder();
  std::string paths[4];
  for (int i = 0; i < 4; ++i) {
    paths[i] = MakePathAbsoluteTo(folder, images[i]);
    if (paths[i].empty()) paths[i] = paths[0];
  }
  DialogImageSkin::Instance().SetSuspendAssets(kind, paths);
}

void SetDialogImageLayout(const std::string& kind, int yes_x, int yes_y, int no_x, int no_y) {
  DialogImageSkin::Instance().SetLayout(kind, yes_x, yes_y, no_x, no_y);
}

void SetDialogImageAnimation(const std::string& kind, int type) { DialogImageSkin::Instance().SetAnimation(kind, type); }

const DialogSkinEntry* FindDialogImageSkin(const std::string& kind) { return DialogImageSkin::Instance().Find(kind); }

// Computes the default row even when the kind has a custom layout, and leaves the four outputs
// untouched on failure. Through PrepareAssets it also creates a missing entry.
bool DumpDialogImageLayout(const std::string& kind, int* yes_x, int* yes_y, int* no_x, int* no_y) {
  ImageConfirmRequest request;
  if (!PrepareAssets(kind, &request)) return false;
  int bw = 0, bh = 0, yw = 0, yh = 0, nw = 0, nh = 0;
  if (!MeasureDialogImage(request.backgroundPath, &bw, &bh) || !MeasureDialogImage(request.yesPaths[0], &yw, &yh) ||
      !MeasureDialogImage(request.noPaths[0], &nw, &nh)) {
    return false;
  }
  // For a 400 x 200 background and 100 x 40 buttons: yes_x = (400 - 100 - 100 - 24) / 2 = 88, both
  // y = 200 - 40 - 24 = 136, and no_x = 88 + 100 + 24 = 212, which leaves 88 on the right as well.
  constexpr int kGap = 24;
  *yes_x = (bw - nw - yw - kGap) / 2;
  *yes_y = bh - std::max(nh, yh) - kGap;
  *no_y = *yes_y;
  *no_x = *yes_x + yw + kGap;
  return true;
}

// Loose disk files win over pack entries, even under the configured extension. With ".vkc"
// configured, "btn.png" is tried as btn.png and btn.vkc on disk, then as btn.png and btn.vkc in
// the packs. A miss returns the input, so a result does not prove that the file exists;
// SkinFileExists does that.
std::string ResolveSkinImagePath(const std::string& path) {
  if (path.empty() || IsDiskFile(path)) return path;
  const std::string extension = GetKindExtensionWithDot("image");
  const std::string alternative = extension.empty() ? std::string() : WithExtension(path, extension);
  if (!alternative.empty() && IsDiskFile(alternative)) return alternative;
  if (PackArchive::Instance().IsActive()) {
    std::string hit = GetPackPathFor(path);
    if (hit.empty() && !alternative.empty()) hit = GetPackPathFor(alternative);
    if (hit.empty() && !HasExtension(path)) {
      for (const char* guess : {".vkc", ".png", ".jpg", ".bmp"}) {
        hit = GetPackPathFor(path + guess);
        if (!hit.empty()) break;
      }
    }
    if (!hit.empty()) return hit;
  }
  return path;
}

bool SkinFileExists(const std::string& path) {
  if (path.size() > kPackPrefix.size() && path.starts_with(kPackPrefix)) {
    return PackArchive::Instance().Exists(std::string_view(path).substr(kPackPrefix.size()));
  }
  return !path.empty() && IsDiskFile(path);
}

// Pack entries are named relative to the executable's folder, so a path outside it can have no
// entry.
std::string GetPackPathFor(const std::string& path) {
  const std::string relative = GetExeRelativePath(path);
  if (relative.empty() || !PackArchive::Instance().Exists(std::string_view(relative))) return {};
  return std::string(kPackPrefix) + relative;
}

std::string GetExeRelativePath(const std::string& path) {
  static const std::string exe_folder = WithTrailingSlash(GetExeDirectory());
  const std::string slashed = WithSlashes(path);
  // The folder's trailing slash keeps "C:/game2/a.png" from matching "C:/game/". The folder itself
  // gives an empty result, and the remainder keeps the letter case of `path`.
  if (slashed.size() <= exe_folder.size() || !StartsWithNoCase(slashed, exe_folder)) return {};
  return slashed.substr(exe_folder.size());
}

std::string MakePathAbsoluteTo(const std::string& base, const std::string& path) {
  const std::string slashed = WithSlashes(path);
  if (slashed.empty() || IsRootedSkinPath(slashed)) return slashed;
  // With an empty base the path stays relative, because WithTrailingSlash adds nothing to an empty
  // text.
  return WithTrailingSlash(base) + slashed;
}

}  // namespace torvex
