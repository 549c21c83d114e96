// The backlog store: lines already shown, newest last, with their source,
// variables and voice; its BLOG blob in the system save; screen thumbnails
// for the jump confirmation. One process-wide store, main thread only.
//
// BLOG blob (little-endian; strings are a u32 byte length + UTF-8 bytes):
//   "BLOG" | u16 version (writes 3; reads 1..3) | u32 entry count (<= 10000)
//   entry: speaker, text, scriptPath, label, u32 variable count (<= 100000),
//          count x (name, i32 value), [v2+] u32 lineIndex,
//          [v3] voiceFile, voiceCharacter
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/bind/store_cap.h"
#include "runtime/save/system/system_save_budget.h"

namespace torvex {
namespace backlog {

/// A 256 x 144 BGRA screen thumbnail (rows from the top, no padding).
struct BacklogThumb {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool Present() const { return width > 0 && height > 0 && !pixels.empty(); }
};

}  // namespace backlog

struct BacklogEntry {
  std::string speaker;
  std::string text;
  std::string scriptPath;
  std::string label;
  std::unordered_map<std::string, std::int32_t> variables;
  std::uint64_t lineIndex = 0;
  std::vector<std::uint8_t> visualState;
  std::string voiceFile;
  std::string voiceCharacter;
  std::string sceneTitle;
  std::shared_ptr<backlog::BacklogThumb> thumbnail;
  std::string imageSetKey;
  std::string thumbnailImage;
};

/// The backlog's caps, the system save's (system_save_budget.h): at most
/// 10000 lines (the oldest go first, as SetMaxEntries keeps them) and
/// kBacklogCap.bytes of BLOG blob in all (the oldest lines go to make
/// room), and a line at most kBacklogLineCap.bytes there, its variables
/// and voice included.
inline constexpr StoreCap kBacklogCap{"Backlog", kSaveBacklogCap.entries, kSaveBacklogCap.bytes};
inline constexpr StoreCap kBacklogLineCap{"Backlog の 1 行", 0, kSaveBacklogLineBytes};

class Backlog final {
 public:
  /// Adds a line; false (told) when it is over kBacklogLineCap with its
  /// variables and voice.
  static bool Push(const std::string& speaker, const std::string& text, const std::string& scriptPath,
                   const std::string& label, const std::unordered_map<std::string, std::int32_t>& variables,
                   std::uint64_t lineIndex);
  static void SetPendingVoice(const std::string& voiceFile, const std::string& voiceCharacter);
  static void Clear();
  /// Replaces an entry's speaker and text (language swap); bad indexes do nothing.
  static void SetEntryText(std::int32_t index, const std::string& speaker, const std::string& text);
  static void SetMaxEntries(std::int32_t n);
  /// Removes every entry after `index` (the entry itself stays).
  static void RemoveAfter(std::int32_t index);
  static std::int32_t GetMaxEntries();
  static std::string GetSceneTitle(std::int32_t index);
  /// The entry's variables, or null for a bad index.
  static const std::unordered_map<std::string, std::int32_t>* GetVariables(std::int32_t index);
  /// The whole list, oldest first (read-only).
  static const std::vector<BacklogEntry>& Entries();

  static std::vector<std::uint8_t> SerializeToBlob();
  /// Replaces the entries; false (entries unchanged) for a bad blob.
  static bool DeserializeFromBlob(const std::vector<std::uint8_t>& blob);
  static bool SaveToFile();
  static bool LoadFromFile();

  /// True while the scenario variable bl.confirmStyle is "detail" (set by
  /// the scenario engine after every line).
  static void SetDetailStyle(bool on);
  static bool IsDetailStyle();

  static void AfterLineShown(const std::string& sceneTitle, bool capture);
  static void BeginThumbnailCapture();
  static void CollectThumbnail(bool wait);
  static bool GetThumbnail(std::int32_t index, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                           std::int32_t* height);
};

std::int32_t GetBacklogCount();
std::string GetBacklogSpeaker(std::int32_t index);
std::string GetBacklogText(std::int32_t index);
std::string GetBacklogScriptPath(std::int32_t index);
std::string GetBacklogLabel(std::int32_t index);
/// True when the entry exists, has a label, and its script path and label
/// are relative game paths.
bool IsBacklogEntryJumpable(std::int32_t index);

/// Fits a BGRA picture into 256 x 144 on opaque black by alpha-weighted box
/// averages; every output pixel covers at least one source pixel.
backlog::BacklogThumb MakeFittedThumbnail(const std::uint8_t* bgra, int width, int height, int stride);

}  // namespace torvex
