#include "runtime/text/message_window_services.h"

#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

std::optional<SceneBackRequest> g_scene_back;
std::optional<BacklogJumpRequest> g_backlog_jump;

struct BacklogEntry {
  std::string speaker;
  std::string text;
  std::string script;
  std::size_t index = 0;
};
std::vector<BacklogEntry> g_backlog;
std::string g_name_box;
std::string g_message_text;

BacklogEntry* EntryAt(int i) {
  return i >= 0 && static_cast<std::size_t>(i) < g_backlog.size() ? &g_backlog[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

std::string ExpandPlayerNameTags(std::string_view text) {
  if (text.find("<name=") != std::string_view::npos) LogStandInOnce("ExpandPlayerNameTags");
  return std::string(text);
}

std::string ApplyReadingAids(std::string_view text) {
  LogStandInOnce("ApplyReadingAids");
  return std::string(text);
}

void ClearMessageWindow() {
  LogStandInOnce("ClearMessageWindow");
  g_message_text.clear();
}
void ClearNameBoxText() {
  LogStandInOnce("ClearNameBoxText");
  g_name_box.clear();
}
void InvalidateMessageWindow() { LogStandInOnce("InvalidateMessageWindow"); }
void ClearFade() { LogStandInOnce("ClearFade"); }
void ClearSelect() { LogStandInOnce("ClearSelect"); }
bool IsSceneFastForward() { return false; }

void AppendSelectItem(const SelectItem& /*item*/) { LogStandInOnce("AppendSelectItem"); }
void SetSelectItemReadByLabel(const std::string& /*label*/, bool /*read*/) {
  LogStandInOnce("SetSelectItemReadByLabel");
}
void SetSelectItemPosition(int /*index*/, int /*x*/, int /*y*/) { LogStandInOnce("SetSelectItemPosition"); }
void SetMessageButtonEnabled(const std::string& /*name*/, bool /*enabled*/) {
  LogStandInOnce("SetMessageButtonEnabled");
}
bool CanGoBackScene() { return false; }
int GetTextSpeed() { return 0; }
std::string GetSpeakerName() { return g_name_box; }
void SetNameBoxText(const std::string& text) {
  LogStandInOnce("SetNameBoxText");
  g_name_box = text;
}
bool SetMessageText(const std::string& text) {
  LogStandInOnce("SetMessageText");
  g_message_text = text;
  return true;
}
void CompleteMessageText() { LogStandInOnce("CompleteMessageText"); }
std::string GetDisplayedMessageText() { return g_message_text; }
bool IsNvlMode() { return false; }
bool IsMessageWindowVisible() { return false; }
void ReadAloud(const std::string& /*speaker*/, const std::string& /*text*/, bool /*voice_played*/,
               bool /*skipping*/) {
  LogStandInOnce("ReadAloud");
}

void Backlog::Add(const std::string& speaker, const std::string& text, const std::string& script,
                  const std::string& /*label*/, const std::unordered_map<std::string, int>& /*variables*/,
                  std::size_t index) {
  LogStandInOnce("Backlog::Add");
  if (g_backlog.size() >= 1000) g_backlog.erase(g_backlog.begin());
  g_backlog.push_back(BacklogEntry{speaker, text, script, index});
}
void Backlog::SetLatestSceneTitle(const std::string& /*title*/, bool /*capture*/) {
  LogStandInOnce("Backlog::SetLatestSceneTitle");
}
int GetBacklogCount() { return static_cast<int>(g_backlog.size()); }
std::string GetBacklogScriptPath(int i) { return EntryAt(i) != nullptr ? EntryAt(i)->script : std::string(); }
std::size_t GetBacklogCommandIndex(int i) { return EntryAt(i) != nullptr ? EntryAt(i)->index : 0; }
std::string GetBacklogText(int i) { return EntryAt(i) != nullptr ? EntryAt(i)->text : std::string(); }
std::string GetBacklogSpeaker(int i) { return EntryAt(i) != nullptr ? EntryAt(i)->speaker : std::string(); }
void SetBacklogSpeakerAndText(int i, const std::string& speaker, const std::string& text) {
  if (BacklogEntry* entry = EntryAt(i)) {
    entry->speaker = speaker;
    entry->text = text;
  }
}
void ClearBacklog() { g_backlog.clear(); }
void MessageFace::FollowSpeaker(const std::string& /*speaker*/) { LogStandInOnce("MessageFace::FollowSpeaker"); }
void ReadingSettings::SetShowingReadText(bool /*read*/) { LogStandInOnce("ReadingSettings::SetShowingReadText"); }

bool IsSceneBackRequested() { return g_scene_back.has_value(); }

SceneBackRequest TakeSceneBackRequest() {
  SceneBackRequest request = g_scene_back.value_or(SceneBackRequest{});
  g_scene_back.reset();
  return request;
}

void PostSceneBackRequest(SceneBackRequest request) { g_scene_back = std::move(request); }

bool IsBacklogJumpRequested() { return g_backlog_jump.has_value(); }

BacklogJumpRequest TakeBacklogJumpRequest() {
  BacklogJumpRequest request = g_backlog_jump.value_or(BacklogJumpRequest{});
  g_backlog_jump.reset();
  return request;
}

void PostBacklogJumpRequest(BacklogJumpRequest request) { g_backlog_jump = std::move(request); }

}  // namespace torvex
