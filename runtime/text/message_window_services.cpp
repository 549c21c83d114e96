#include "runtime/text/message_window_services.h"

#include <utility>
#include <vector>

#include "runtime/api/host/auto_skip.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/text/backlog.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window.h"

namespace torvex {

std::string ExpandPlayerNameTags(std::string_view text) {
  if (text.find("<name=") != std::string_view::npos) LogStandInOnce("ExpandPlayerNameTags");
  return std::string(text);
}

std::string ApplyReadingAids(std::string_view text) {
  LogStandInOnce("ApplyReadingAids");
  return std::string(text);
}

void ClearNameBoxText() { ClearSpeakerName(); }
void RefreshMessageFace() { LogStandInOnce("RefreshMessageFace"); }
bool IsSceneFastForward() { return IsSceneSkipActive(); }

// The scenario's entries join the Select object's list: the shown text is the
// entry's label and the jump label is the value the wait answers.
void AppendSelectItem(const SelectItem& item) {
  ChoiceEntry entry;
  entry.label = item.text;
  entry.value = item.label;
  entry.enabled = item.enabled != 0;
  entry.read = item.read != 0;
  entry.x = item.x;
  entry.y = item.y;
  GetChoiceEntries().push_back(std::move(entry));
}
void SetSelectItemReadByLabel(const std::string& label, bool read) {
  for (ChoiceEntry& entry : GetChoiceEntries()) {
    if (entry.value == label) {
      entry.read = read;
      return;
    }
  }
}
void SetSelectItemPosition(int index, int x, int y) {
  std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (entries.empty()) return;
  if (index < 0) index = static_cast<int>(entries.size()) - 1;
  if (static_cast<std::size_t>(index) >= entries.size()) return;
  entries[static_cast<std::size_t>(index)].x = x;
  entries[static_cast<std::size_t>(index)].y = y;
}
std::string GetSpeakerName() { return GetMessageWindowState().speakerNameUtf8; }
void SetNameBoxText(const std::string& text) { SetSpeakerName(text); }
bool IsMessageWindowVisible() { return GetMessageWindowState().visible != 0; }
void ReadAloud(const std::string& /*speaker*/, const std::string& /*text*/, bool /*voice_played*/,
               bool /*skipping*/) {
  LogStandInOnce("ReadAloud");
}

std::size_t GetBacklogCommandIndex(int i) {
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  return i >= 0 && static_cast<std::size_t>(i) < entries.size() ? entries[static_cast<std::size_t>(i)].lineIndex : 0;
}
void SetBacklogSpeakerAndText(int i, const std::string& speaker, const std::string& text) {
  Backlog::SetEntryText(i, speaker, text);
}
void ClearBacklog() { Backlog::Clear(); }
void MessageFace::FollowSpeaker(const std::string& /*speaker*/) { LogStandInOnce("MessageFace::FollowSpeaker"); }
void ReadingSettings::SetShowingReadText(bool /*read*/) { LogStandInOnce("ReadingSettings::SetShowingReadText"); }

bool RequestBacklogJump(std::int32_t index) {
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  const BacklogEntry& e = entries[static_cast<std::size_t>(index)];
  BacklogJumpRequest request;
  request.script = e.scriptPath;
  request.label = e.label;
  request.index = static_cast<std::size_t>(e.lineIndex);
  request.visualState = e.visualState;
  request.variables.insert(e.variables.begin(), e.variables.end());
  PostBacklogJumpRequest(std::move(request));
  Backlog::RemoveAfter(index);
  return true;
}

}  // namespace torvex
