#include "runtime/api/api_host_settings.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_loader.h"

namespace torvex {
namespace {

struct Settings;
void SetDefaults(Settings& s);

struct Settings {
  Settings() { SetDefaults(*this); }
  std::mutex mutex;
  std::map<std::string, std::string> extensions;  // lower-case kind -> extension
  std::string overlay_dir;
};

void SetDefaults(Settings& s) {
  s.extensions.clear();
  s.extensions["systemscript"] = "txt";
  s.extensions["scenarioscript"] = "txt";
  s.overlay_dir.clear();
}

// Built with its defaults on first use.
Settings& Ready() {
  static Settings settings;
  return settings;
}

std::atomic<std::uint64_t> g_burst_stamp{0};

}  // namespace

std::string GetExtensionFor(std::string_view kind) {
  Settings& s = Ready();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.extensions.find(AsciiToLower(kind));
  return it == s.extensions.end() ? std::string() : it->second;
}

std::string GetKindExtensionWithDot(std::string_view kind) {
  std::string ext = GetExtensionFor(kind);
  return ext.empty() ? std::string() : "." + ext;
}

void SetKindExtension(std::string_view kind, std::string_view extension) {
  // Only the kinds the loaders ask for have a slot.
  static constexpr std::string_view kKinds[] = {"image", "bgm",           "se",             "voice",
                                                "movie", "systemscript", "scenarioscript", "macro"};
  const std::string lower_kind = AsciiToLower(kind);
  if (std::find(std::begin(kKinds), std::end(kKinds), lower_kind) == std::end(kKinds)) return;
  std::string stored;
  for (char c : extension) {
    if (c != '.') stored += c;
  }
  // The image loader keeps the kinds it loads itself.
  SetExtensionOfKind(kind, stored);
  Settings& s = Ready();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.extensions[lower_kind] = AsciiToLower(stored);
}

std::string GetOverlayDir() {
  Settings& s = Ready();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.overlay_dir;
}

void SetOverlayDirSetting(std::string_view folder) {
  {
    Settings& s = Ready();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overlay_dir = std::string(folder);
  }
  DiagLog::Write("[多言語] 上書きフォルダ = " + std::string(folder));
}

void ResetApiHostSettings() {
  Settings& s = Ready();
  std::lock_guard<std::mutex> lock(s.mutex);
  SetDefaults(s);
  g_burst_stamp.store(0);
}

void MarkCallBurst() {
  std::uint64_t now = NowMs();
  g_burst_stamp.store(now == 0 ? 1 : now);
}

bool IsInCallBurst() {
  std::uint64_t stamp = g_burst_stamp.load();
  if (stamp == 0) return false;
  if (NowMs() - stamp <= 400) return true;
  g_burst_stamp.store(0);
  return false;
}

void RefreshCallBurst() {
  if (g_burst_stamp.load() != 0) MarkCallBurst();
}

void EndCallBurst() { g_burst_stamp.store(0); }

TitleRebuildStats& GetTitleRebuildStats() {
  return HostState().titleRebuildStats;
}

}  // namespace torvex
