// The file picker over QFileDialog.
#include "tools/settings/file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"

namespace torvex_tools {
namespace {

// Exclusive limit in UTF-16 units, tested before the caller's maxFile, so a request with a larger
// buffer still gets no path of 65536 units or more.
constexpr std::size_t kMaxChosenPath = 65536;

// The one chooser shared by SetFilePickerChooserForTests and ShowOpenFileDialog, built on first
// use. While it is empty, the Qt dialog answers.
FilePickerChooser& Chooser() {
  static FilePickerChooser chooser;
  return chooser;
}

// An empty path, or one whose UTF-8 form comes out empty, counts as no folder, so callers may pass
// the result of ParentOfPath unchecked.
bool IsFolder(const std::u16string& path) {
  if (path.empty()) return false;
  const std::string utf8 = torvex::WideToUtf8(path);
  return !utf8.empty() && torvex::DirectoryExists(torvex::MakeLongPath(utf8));
}

std::size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"\\/"); }

QString ToQ(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Walks the list one description and pattern at a time. "A" NUL "*.a" NUL NUL gives one pair: the
// pattern ends at 5, the walk resumes at 6 and meets an empty description. An empty pattern or a
// missing NUL also ends it, keeping the pairs found so far.
std::vector<std::pair<std::u16string, std::u16string>> FilterPairs(const std::u16string& filter) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  std::size_t at = 0;
  while (at < filter.size()) {
    const std::size_t description_end = filter.find(u'\0', at);
    if (description_end == std::u16string::npos || description_end == at) break;
    const std::size_t pattern_end = filter.find(u'\0', description_end + 1);
    if (pattern_end == std::u16string::npos || pattern_end == description_end + 1) break;
    pairs.emplace_back(filter.substr(at, description_end - at),
                       filter.substr(description_end + 1, pattern_end - description_end - 1));
    at = pattern_end + 1;
  }
  return pairs;
}

// Tries the preferred folder, the request's file as a folder, that file's parent, then the
// program's folder. When none exists the result is empty and RunQtDialog leaves the dialog's own
// directory alone.
std::u16string StartFolder(const OpenFileRequest& request, const std::u16string& preferred) {
  if (IsFolder(preferred)) return preferred;
  if (IsFolder(request.file)) return request.file;
  const std::u16string parent = ParentOfPath(request.file);
  if (IsFolder(parent)) return parent;
  const std::u16string exe_folder = torvex::Utf8ToWide(torvex::GetExeDirectory());
  return IsFolder(exe_folder) ? exe_folder : std::u16string();
}

// The modal Qt dialog; false for cancel and where no screen can show it.
bool RunQtDialog(const OpenFileRequest& request, const FilePickerView& view, std::u16string* chosen,
                 std::uint32_t* type_index) {
  // QFileDialog is a widget and needs a QApplication; with none, or only a core or GUI
  // application, the request ends like a cancel.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  // On these platforms nobody could answer the dialog, and exec() would wait for ever.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    torvex::DebugOut("[Kelvane] ファイルの選択（画面が無いので出しません）\n");
    return false;
  }
  // The void pointer is read back as a QWidget, so owner must be null or a widget's address.
  QFileDialog dialog(static_cast<QWidget*>(request.owner));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt insists on an existing file only if the request asks for it and does not switch validation
  // off; otherwise a typed new name is accepted too.
  dialog.setFileMode(view.noValidate || !view.fileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const auto& [description, pattern] : view.types) {
    QString patterns = ToQ(pattern);
    // The record separates patterns with semicolons, Qt with spaces: "*.a;*.b" becomes "*.a *.b"
    // inside the parentheses.
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << ToQ(description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // ShowOpenFileDialog has brought typeIndex into 1 to the number of types, so the subtraction
    // stays inside the list.
    dialog.selectNameFilter(filters.at(static_cast<qsizetype>(view.typeIndex - 1)));
  }
  if (!view.title.empty()) dialog.setWindowTitle(ToQ(view.title));
  if (!view.startFolder.empty()) dialog.setDirectory(ToQ(view.startFolder));
  if (!view.fileName.empty()) dialog.selectFile(ToQ(view.fileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  chosen->assign(reinterpret_cast<const char16_t*>(files.front().utf16()),
                 static_cast<std::size_t>(files.front().size()));
  // An unknown filter gives -1 and is answered as 0, which makes the caller keep its old
  // filterIndex.
  const qsizetype selected = filters.indexOf(dialog.selectedNameFilter());
  *type_index = selected < 0 ? 0 : static_cast<std::uint32_t>(selected + 1);
  return true;
}

}  // namespace

// "C:\a" gives "C:\", since "C:" alone would mean the current folder of that drive. "/a" gives
// "/", "C:\a\b" gives "C:\a", and a trailing separator is merely removed: "C:\a\" gives "C:\a".
std::u16string ParentOfPath(const std::u16string& path) {
  const std::size_t at = LastSeparator(path);
  if (at == std::u16string::npos) return {};
  if (at == 2 && path[1] == u':') return path.substr(0, 3);
  if (at == 0) return path.substr(0, 1);
  return path.substr(0, at);
}

// Each candidate is tried together with its parent before the next one, so the parent of an early
// candidate wins over a later candidate that exists itself.
std::u16string FirstExistingFolder(const std::vector<std::u16string>& candidates) {
  for (const std::u16string& candidate : candidates) {
    if (candidate.empty()) continue;
    if (IsFolder(candidate)) return candidate;
    const std::u16string parent = ParentOfPath(candidate);
    if (IsFolder(parent)) return parent;
  }
  return {};
}

void SetFilePickerChooserForTests(FilePickerChooser chooser) { Chooser() = std::move(chooser); }

// Builds the view from the request, lets the chooser or the Qt dialog answer, then applies the
// same checks to either answer. The request must not be null, and its file changes only on
// success.
bool ShowOpenFileDialog(OpenFileRequest* request, const std::u16string& preferred_folder) {
  FilePickerView view;
  view.types = FilterPairs(request->filter);
  // With four types, 4 stays 4, while 0 and 5 become 1. An empty list also gives 1.
  view.typeIndex = request->filterIndex == 0 || request->filterIndex > view.types.size() ? 1 : request->filterIndex;
  view.title = request->title;
  view.fileMustExist = (request->flags & kOfnFileMustExist) != 0;
  view.pathMustExist = (request->flags & kOfnPathMustExist) != 0;
  view.noValidate = (request->flags & kOfnNoValidate) != 0;
  // A start path that is itself a folder proposes no name; StartFolder can open it instead.
  // Otherwise only the part after the last separator is proposed.
  if (!request->file.empty() && !IsFolder(request->file)) {
    const std::size_t at = LastSeparator(request->file);
    view.fileName = at == std::u16string::npos ? request->file : request->file.substr(at + 1);
  }
  view.startFolder = StartFolder(*request, preferred_folder);

  std::u16string chosen;
  std::uint32_t type_index = 0;
  const bool picked = Chooser() ? Chooser()(view, &chosen, &type_index)
                                : RunQtDialog(*request, view, &chosen, &type_index);
  if (!picked) return false;
  // Stored before the path checks, so the selected type is kept even when the path is then
  // refused.
  if (type_index != 0) request->filterIndex = type_index;
  if (chosen.empty() || chosen.size() >= kMaxChosenPath) return false;
  // A request whose path must exist takes no name in a folder that is not there.
  const std::u16string folder = ParentOfPath(chosen);
  // A bare name has no folder part and passes this test.
  if (view.pathMustExist && !folder.empty() && !IsFolder(folder)) {
    const std::string utf8 = torvex::WideToUtf8(folder);
    torvex::DebugOut("[Kelvane] ファイルの選択: そのフォルダはありません: " + std::string(torvex::CutUtf8(utf8, 120)) +
                     "\n");
    return false;
  }
  // One unit is reserved for the closing NUL: a maxFile of 260 takes at most 259. A longer path is
  // refused, not shortened.
  if (static_cast<std::size_t>(request->maxFile) < chosen.size() + 1) return false;
  request->file = chosen;
  return true;
}

}  // namespace torvex_tools
