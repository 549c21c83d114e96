// The save-data manager's file layer: copying, emptying and moving a save
// folder with roll-back, the two guards every move and delete passes, and
// the small path helpers the manager's actions share. Paths are UTF-8; a
// folder argument is brought to folder form (backslashes turned into '/',
// one trailing '/') on entry. Failures come back as false plus a ready
// Japanese message for the user. Single-threaded: the dialog thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex_tools::savemanager {

/// What a copy did to the target, in order, so that it can be undone.
struct CopyLog {
  std::vector<std::string> copiedFiles;     ///< full target paths, in copy order
  std::vector<std::string> copiedFrom;      ///< the source of each copied file
  std::vector<std::string> createdFolders;  ///< parents before children
  /// Target files that a copied file replaced: (original path, the name it
  /// was set aside under in the same folder). The set-aside name is a second
  /// link where the file system allows one, so the original stays in place
  /// until the copy replaces it in one step.
  std::vector<std::pair<std::string, std::string>> setAside;
};

/// `\` → '/', plus one trailing '/' unless it ends in one already.
std::string ToFolderForm(std::string_view path);

/// True when a file of this name counts as save data: its extension (from
/// the last dot, not a leading one) is a known save extension or starts
/// with ".bad-" (a damaged file the runtime set aside).
bool IsSaveFileName(std::string_view name);

/// Folder of the running program with a trailing '/'; empty on failure.
std::string GetExeFolder();
/// The same, or "./" when it cannot be had.
std::string GetExeFolderOrDot();

/// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolderTree(std::string_view folder);
/// The same; the folders it made are appended to `created` (parents first).
/// Stops at the first parent that cannot be made.
bool CreateFolderTreeLogged(std::string_view folder, std::vector<std::string>* created);

/// The text a redirect stub stores: relative to the program folder (ending
/// in '/') when the folder lies inside it, else the absolute folder form.
std::string ToStubPath(std::string_view folder);
/// Absolute folder form of a stored stub text; empty when refused (a
/// relative text starting with a separator or with a ".." part).
std::string ResolveStubPath(std::string_view stored);

/// False when the folder must not be moved, written or deleted: "/" and its
/// direct children, paths with "." or ".." parts, $HOME, the XDG user, data,
/// config, state and cache folders and the system data folders (and every
/// folder above them), and `program_folder` and every folder above it.
bool IsSafeTargetFolder(std::string_view folder, std::string_view program_folder);

/// True when the folder holds only what a save folder holds (or has a
/// systemdata.dat, a fontsettings.ini, or is named save or save/<id>). A
/// folder that cannot be listed is not save-like.
bool LooksLikeSaveFolder(std::string_view folder);

/// Copies the tree of `source` into `target`. Links are neither followed nor
/// copied. A file that replaces one in the target first sets the old one
/// aside (see CopyLog). `keep_names` names top-level files that are skipped.
/// A folder that cannot be listed fails the copy. The top-level
/// systemdata.dat comes last, once everything else is in place and
/// verified, since it is what makes a folder a save folder to the game.
bool CopyFolderTree(std::string_view source, std::string_view target, CopyLog* log, std::string* message,
                    const std::vector<std::string>* keep_names = nullptr);
/// Undoes a copy: copied files go, set-aside files come back, created
/// folders are removed (children first). Errors are ignored.
void RollBackCopy(const CopyLog& log);

/// Removes everything inside `folder` (the folder stays); links are removed,
/// never entered. Top-level files named in `keep_names` stay; with
/// `keep_links` links and other non-regular files stay too; with
/// `system_data_first` the top-level systemdata.dat goes before the rest.
/// False when anything that was to go remains.
bool DeleteFolderContents(std::string_view folder, const std::vector<std::string>* keep_names = nullptr,
                          bool keep_links = false, bool system_data_first = false);

/// Relative paths of the files of `source` whose counterpart exists in
/// `target` (links skipped), at most `limit` (0 = no limit). False when an
/// argument is empty or `source` is no folder.
bool ListOverwrittenFiles(std::string_view source, std::string_view target, std::vector<std::string>* out,
                          std::size_t limit, const std::vector<std::string>* keep_names = nullptr);

/// True when no file of the tree a copy wrote differs from its source, byte
/// for byte.
bool VerifyCopiedFiles(const CopyLog& log);

/// What a move does beyond the copy: `beforeCopy` runs once the checks
/// passed (false refuses the move with `message` as it left it);
/// `commit` runs once the copy is complete and verified and tells the game
/// where the data is now (false rolls the copy back, sets `commitFailed`
/// and fails the move); `keepInSource` names top-level files that the
/// emptying of the source leaves.
struct MoveSteps {
  std::function<bool(std::string* message)> beforeCopy;
  std::function<bool()> commit;
  std::vector<std::string> keepInSource;
  bool commitFailed = false;
};

/// Moves the save data of `source` to `target`: false (nothing changed, the
/// message says why), true with an empty message (moved), true with a
/// message (copied, the source could not be emptied). Links in the source
/// are not moved and stay there with the source folder. The source is
/// emptied only after the copy was verified and committed, its
/// systemdata.dat first.
bool MoveFolderWithRollback(std::string_view source, std::string_view target, std::string* message,
                            bool overwrite_approved, const std::vector<std::string>* keep_names = nullptr,
                            MoveSteps* steps = nullptr);

/// Removes, in the tree of `folder`, the temporary files that interrupted
/// atomic writes left (".NAME.tmp-*"), and with `set_aside` the files a copy
/// set aside (NAME.ostrel-old*). The count removed.
int RemoveMoveLeftovers(std::string_view folder, bool set_aside);

}  // namespace torvex_tools::savemanager
