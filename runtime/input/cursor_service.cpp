// The current and hover cursors, their files (disk or pack) and the choice
// between them.
#include "runtime/input/cursor_service.h"

#include <iterator>
#include <memory>
#include <vector>

#include "platform/cursor_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::string_view kPackPrefix = "pack:///";
constexpr std::size_t kMaxHoverNameBytes = 1024;

// A cursor is a standard shape, or a custom picture when `image` is set.
struct CursorChoice {
  CursorKind kind = CursorKind::kArrow;
  std::shared_ptr<const CursorImage> image;
};

struct CursorState {
  CursorChoice current;
  bool currentSet = false;  ///< false until the first set or query
  CursorChoice hover;
  bool hoverSet = false;
  bool hoverShapeLogged = false;
  std::string hoverName;
  std::uint32_t hoverFlags = 0;
  int nameVersion = 0;
  ClickableProbe probe = nullptr;
};

CursorState& State() {
  static CursorState state;
  return state;
}

void RefreshShownCursor() {
  if (MainWindow* main = GetMainWindow()) main->UpdateCursor();
}

// The extension of a name ("." and what follows the last '.' of its file
// part), empty when it has none.
std::string ExtensionOf(std::string_view name) {
  const std::string file = GetFileName(name);
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

// A disk path for the name without a resolved file: kept when it is already
// absolute (or a drive path), else beside the executable.
std::string FallbackPath(std::string_view name) {
  if ((!name.empty() && name.front() == '/') || (name.size() >= 2 && name[1] == ':')) return std::string(name);
  return GetExeDirectory() + "/" + std::string(name);
}

struct FoundCursorFile {
  std::string path;
  std::string tempFile;  ///< the private copy of a packed file, when made
};

// Finds the cursor file; a packed one is written to a private temporary
// file whose extension is the packed name's. `maxPackedBytes` of 0 takes
// any non-empty entry.
FoundCursorFile FindCursorFile(std::string_view name, std::string_view tempPrefix, std::size_t maxPackedBytes) {
  FoundCursorFile found;
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(name, &resolved)) {
    found.path = FallbackPath(name);
    return found;
  }
  if (resolved.size() <= kPackPrefix.size() || resolved.compare(0, kPackPrefix.size(), kPackPrefix) != 0) {
    found.path = resolved;
    return found;
  }
  const std::string entry = resolved.substr(kPackPrefix.size());
  std::vector<std::uint8_t> bytes;
  const bool read = PackArchive::Instance().GetFileData(std::string_view(entry), &bytes) && !bytes.empty();
  if (read && (maxPackedBytes == 0 || bytes.size() <= maxPackedBytes)) {
    found.tempFile = WritePrivateTempFile(tempPrefix, ExtensionOf(entry), bytes.data(), bytes.size());
  }
  if (found.tempFile.empty()) {
    found.path = FallbackPath(name);
    return found;
  }
  found.path = found.tempFile;
  return found;
}

std::shared_ptr<const CursorImage> LoadPicture(const std::string& path) {
  auto image = std::make_shared<CursorImage>();
  if (!LoadCursorFile(path, image.get())) return nullptr;
  return image;
}

// Debug output and the diagnostic log.
void Log(const std::string& line) { DiagLog::Write(line); }

}  // namespace

bool StandardCursorKind(std::string_view name, CursorKind* kind) {
  struct Named {
    std::string_view name;
    CursorKind kind;
  };
  static constexpr Named kNames[] = {
      {"arrow", CursorKind::kArrow},       {"ibeam", CursorKind::kIBeam},       {"wait", CursorKind::kWait},
      {"cross", CursorKind::kCross},       {"hand", CursorKind::kHand},         {"help", CursorKind::kHelp},
      {"no", CursorKind::kNo},             {"appstarting", CursorKind::kAppStarting},
      {"sizeall", CursorKind::kSizeAll},   {"sizens", CursorKind::kSizeNS},     {"sizewe", CursorKind::kSizeWE},
      {"sizenesw", CursorKind::kSizeNESW}, {"sizenwse", CursorKind::kSizeNWSE}, {"uparrow", CursorKind::kUpArrow},
  };
  const std::string key = AsciiToLower(name);
  for (const Named& entry : kNames) {
    if (key == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

void ReleaseCustomCursor() {
  CursorState& s = State();
  s.current = CursorChoice{};
  s.currentSet = false;
}

void ResetCursor() {
  ReleaseCustomCursor();
  State().currentSet = true;
  RefreshShownCursor();
}

bool Cursor::Set(std::string_view name) {
  if (name.empty()) {
    ResetCursor();
    return true;
  }
  CursorState& s = State();
  CursorKind kind = CursorKind::kArrow;
  if (StandardCursorKind(name, &kind)) {
    ReleaseCustomCursor();
    s.current.kind = kind;
    s.currentSet = true;
    RefreshShownCursor();
    Log("[Cursor::Set] Windows標準カーソル: " + std::string(name) + "\n");
    return true;
  }
  FoundCursorFile file = FindCursorFile(name, "cur_", 0);
  if (!file.tempFile.empty()) DebugLog("[Cursor] pack展開完了 → 保護された一時ファイル\n");
  const bool exists = FileExists(file.path);
  std::shared_ptr<const CursorImage> picture = LoadPicture(file.path);
  // The picture is read into memory, so an extracted copy goes at once.
  RemovePrivateTempFile(file.tempFile);
  if (picture) {
    ReleaseCustomCursor();
    s.current.image = std::move(picture);
    s.currentSet = true;
    RefreshShownCursor();
    Log("[Cursor::Set] カスタムカーソル読み込み成功: " + std::string(name) + "\n");
    return true;
  }
  if (!exists) {
    Log("[Cursor::Set] カーソルファイルが見つかりません、デフォルト(ARROW)にフォールバック: " + std::string(name) + "\n");
  } else {
    Log("[Cursor::Set] カーソルファイルを読めません（壊れているか、.cur/.ani の形式ではありません）、"
        "デフォルト(ARROW)にフォールバック: " +
        std::string(name) + "\n");
  }
  ResetCursor();
  return false;
}

namespace {

// Why the last hover cursor did not load ("見つかりません" or "読めません...").
std::string g_hover_failure;

}  // namespace

bool LoadHoverCursor(std::string_view name) {
  CursorState& s = State();
  s.hover = CursorChoice{};
  s.hoverSet = false;
  s.hoverShapeLogged = false;
  if (name.empty()) return true;
  CursorKind kind = CursorKind::kArrow;
  if (StandardCursorKind(name, &kind)) {
    s.hover.kind = kind;
    s.hoverSet = true;
    return true;
  }
  FoundCursorFile file = FindCursorFile(name, "hcur_", kMaxPackedHoverCursorBytes);
  const bool exists = FileExists(file.path);
  std::shared_ptr<const CursorImage> picture = LoadPicture(file.path);
  RemovePrivateTempFile(file.tempFile);
  if (!picture) {
    g_hover_failure = exists ? "読めません（壊れているか、.cur/.ani の形式ではありません）" : "見つかりません";
    return false;
  }
  s.hover.image = std::move(picture);
  s.hoverSet = true;
  return true;
}

bool SetHoverCursor(std::string_view name) {
  CursorState& s = State();
  if (name.size() > kMaxHoverNameBytes) {
    DebugLog("[Cursor] Window.setHoverCursor: 長すぎるか使えない字が入っているので使いません\n");
    return false;
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) {
      DebugLog("[Cursor] Window.setHoverCursor: 長すぎるか使えない字が入っているので使いません\n");
      return false;
    }
  }
  s.hoverName = std::string(name);
  ++s.nameVersion;
  if (LoadHoverCursor(name)) {
    DebugLog("[Cursor] Window.setHoverCursor: " + (name.empty() ? std::string("(切)") : std::string(name)) + "\n");
    RefreshShownCursor();
    return true;
  }
  s.hoverName.clear();
  ++s.nameVersion;
  const std::string line =
      "[Cursor] Window.setHoverCursor: カーソルファイルが" + g_hover_failure + "。使いません: " + std::string(name) + "\n";
  DebugLog(line);
  DiagLog::Write(line);
  RefreshShownCursor();
  return false;
}

std::string GetHoverCursorName() { return State().hoverName; }
int GetHoverCursorNameVersion() { return State().nameVersion; }

void SetHoverFlags(std::uint32_t bits, bool on) {
  std::uint32_t& flags = State().hoverFlags;
  const std::uint32_t was = flags;
  flags = on ? (flags | bits) : (flags & ~bits);
  // A wait sets its bit after the window has shown the shape for the move.
  if (flags != was) RefreshShownCursor();
}

void SetClickableProbe(ClickableProbe probe) { State().probe = probe; }

bool IsOverClickable() {
  const CursorState& s = State();
  if (s.hoverFlags != 0) return true;
  return s.probe != nullptr && s.probe();
}

CursorKind GetCurrentCursor(const CursorImage** image) {
  CursorState& s = State();
  const bool clickable = s.hoverSet && IsOverClickable();
  if (clickable != s.hoverShapeLogged) {
    s.hoverShapeLogged = clickable;
    DebugLog(clickable ? "[Cursor] 押せる所の形: 入\n" : "[Cursor] 押せる所の形: 切\n");
  }
  if (!s.currentSet) {
    s.current = CursorChoice{};
    s.currentSet = true;
  }
  const CursorChoice& shown = clickable ? s.hover : s.current;
  if (image != nullptr) *image = shown.image.get();
  return shown.kind;
}

void ResetCursorServiceForTest() {
  ReleaseCustomCursor();
  const ClickableProbe probe = State().probe;
  State() = CursorState{};
  State().probe = probe;
  g_hover_failure.clear();
}

}  // namespace torvex
