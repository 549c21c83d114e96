// The dialog image skin: the folder of the image dialog's pictures (by
// default system/dialog beside the executable), the pictures, layout and
// animation of each dialog kind, and the lookup of a picture in the language
// overlay, on disk and inside the packs. Main thread only.
#pragma once

#include <map>
#include <string>

#include "runtime/dialogs/image_confirm_dialog.h"

namespace torvex {

/// The pictures of one kind. `explicitAssets` is set when the script gave
/// them whole; otherwise the background and the buttons follow the folder's
/// default file names.
struct DialogSkinEntry {
  ImageConfirmRequest assets;
  bool explicitAssets = false;
};

class DialogImageSkin {
 public:
  static DialogImageSkin& Instance();

  /// Stored with a trailing '/' (an empty folder stays empty); every kind
  /// without explicit pictures takes the default names of the new folder,
  /// keeping its layout, animation and suspend pictures.
  void SetFolder(const std::string& folder);
  const std::string& Folder() const { return m_folder; }

  /// The kind's entry, created from the default pictures when missing.
  DialogSkinEntry& Entry(const std::string& kind);
  const DialogSkinEntry* Find(const std::string& kind) const;
  /// A kind without an entry copies the alias's entry, without its message
  /// picture, so that its own prompt shows.
  void InheritAlias(const std::string& kind, const std::string& alias);

  void SetAssets(const std::string& kind, const ImageConfirmRequest& request);
  void SetPanel(const std::string& kind, const std::string& path);
  void SetMessage(const std::string& kind, const std::string& path);
  void SetSuspendAssets(const std::string& kind, const std::string (&paths)[4]);
  void SetLayout(const std::string& kind, int yes_x, int yes_y, int no_x, int no_y);
  /// Clamped to 0..3.
  void SetAnimation(const std::string& kind, int animation);

  /// The folder's default background and button pictures, resolved.
  ImageConfirmRequest DefaultAssets() const;
  /// A skin picture: from the language overlay when it has one, else
  /// through ResolveSkinImagePath.
  std::string ResolveFile(const std::string& path) const;
  /// A part of the drawn dialogs by its name inside the folder: empty for a
  /// name with ".." or ':', or when the picture exists nowhere.
  std::string ResolveRelative(const std::string& name) const;

  /// Forgets the folder and every entry (tests).
  void Reset();

 private:
  std::string m_folder;
  std::map<std::string, DialogSkinEntry> m_entries;
};

/// The folder of the skin pictures: "system" (any case, with or without a
/// final separator) means system/dialog; a relative folder lies beside the
/// executable, or in the data root's folder when that variant exists; an
/// empty text clears the folder.
void SetDialogImageDirectory(const std::string& folder);
std::string GetDialogImageDirectory();

/// The kind's pictures with every path resolved; false (with one debug line)
/// when the background, the yes or the no picture is missing.
bool PrepareAssets(const std::string& kind, ImageConfirmRequest* out);

/// Script setters; relative paths lie in the skin folder.
void SetDialogImageAssets(const std::string& kind, const std::string& background, const std::string (&yes)[4],
                          const std::string (&no)[4]);
void SetDialogImagePanel(const std::string& kind, const std::string& path);
void SetDialogImageMessage(const std::string& kind, const std::string& path);
void SetDialogImageSuspendAssets(const std::string& kind, const std::string (&images)[4]);
void SetDialogImageLayout(const std::string& kind, int yes_x, int yes_y, int no_x, int no_y);
void SetDialogImageAnimation(const std::string& kind, int type);
/// The kind's entry, or null.
const DialogSkinEntry* FindDialogImageSkin(const std::string& kind);

/// The default button row of a kind from its background and button sizes:
/// centred, 24 pixels apart and 24 above the bottom edge; false when a
/// picture is missing or does not load.
bool DumpDialogImageLayout(const std::string& kind, int* yes_x, int* yes_y, int* no_x, int* no_y);

/// An existing disk file as it is; else the name with the configured image
/// extension; else, with packs mounted, the pack entry of the name (also
/// with the configured extension, and for a name without extension with
/// .vkc, .png, .jpg or .bmp) written as "pack:///" + entry; else unchanged.
std::string ResolveSkinImagePath(const std::string& path);
/// "pack:///" + at least one character names an entry of the mounted packs;
/// any other non-empty path an existing disk file.
bool SkinFileExists(const std::string& path);
/// "pack:///" + the path relative to the executable's folder when the packs
/// hold it; else empty.
std::string GetPackPathFor(const std::string& path);
/// The path relative to the executable's folder (case ignored); empty when
/// it does not lie below it.
std::string GetExeRelativePath(const std::string& path);
/// `\` becomes '/'; an empty or absolute path stays; any other is joined to
/// `base` (which ends with '/').
std::string MakePathAbsoluteTo(const std::string& base, const std::string& path);

}  // namespace torvex
