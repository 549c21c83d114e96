// The tools' file picker: an open-file dialog that takes and answers the
// classic open-file request record (filter pairs, start name, buffers of a
// given size, offsets of the name and extension), and the rule that turns
// remembered paths into an existing start folder. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace torvex_tools {

// Request flags honoured by the picker (same bit values as the classic record).
inline constexpr std::uint32_t kOfnNoValidate = 0x00000100;
inline constexpr std::uint32_t kOfnPathMustExist = 0x00000800;
inline constexpr std::uint32_t kOfnFileMustExist = 0x00001000;

struct OpenFileRequest {
  void* owner = nullptr;         ///< a window of this process, or null
  std::u16string filter;         ///< description NUL pattern NUL ... NUL (an empty description ends it)
  std::uint32_t filterIndex = 0;  ///< in/out, 1-based; 0 or past the list: the first
  std::u16string file;           ///< in: start name or path; out: the chosen path
  std::uint32_t maxFile = 260;   ///< characters the caller's buffer holds, NUL included
  std::u16string title;
  std::uint32_t flags = 0;
};

/// What the dialog is shown with.
struct FilePickerView {
  std::vector<std::pair<std::u16string, std::u16string>> types;  ///< description, pattern
  std::uint32_t typeIndex = 1;                                   ///< 1-based
  std::u16string startFolder;  ///< empty when no candidate exists
  std::u16string fileName;     ///< proposed name, may be empty
  std::u16string title;
  bool fileMustExist = false;
  bool pathMustExist = false;  ///< a name in a folder that does not exist is refused
  bool noValidate = false;
};

/// Shows the dialog; true when a file was chosen and fitted the request (with
/// kOfnPathMustExist: in a folder that exists).
bool ShowOpenFileDialog(OpenFileRequest* request, const std::u16string& preferred_folder);

/// The first candidate that is an existing folder, or whose parent is one.
std::u16string FirstExistingFolder(const std::vector<std::u16string>& candidates);
/// The text before the last separator (a drive root keeps its separator);
/// empty when there is none.
std::u16string ParentOfPath(const std::u16string& path);

/// Tests: answers the dialog in its place (true with a chosen path and the
/// selected 1-based type, false for cancel). Null restores the dialog.
using FilePickerChooser = std::function<bool(const FilePickerView& view, std::u16string* chosen,
                                             std::uint32_t* type_index)>;
void SetFilePickerChooserForTests(FilePickerChooser chooser);

}  // namespace torvex_tools
