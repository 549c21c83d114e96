/*
 * Passes the scenario engine's calls on to the objects that hold the data: the window state, the
 * choice entries, the backlog, the player names and the reading settings. It keeps no state of its
 * own, so a change made here is seen by whoever else uses those objects. RequestBacklogJump does
 * the most: it turns a backlog entry into a posted request and then shortens the backlog.
 */
#include "runtime/text/message_window_services.h"

#include <utility>
#include <vector>

#include "runtime/api/host/auto_skip.h"
#include "runtime/text/backlog.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window.h"
#include "runtime/text/player_name.h"

namespace torvex {

std::string ExpandPlayerNameTags(std::string_view text) { return ExpandPlayerNames(text); }

std::string ApplyReadingAids(std::string_view text) { return ReadingSettings::Instance().ApplyEmphasisTags(text); }

void ClearNameBoxText() { ClearSpeakerName(); }
void RefreshMessageFace() { GetMessageFace().Refresh(); }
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
  // A negative index means the last entry, so -1 in a list of four becomes 3. The empty list has
  // to be ruled out first, or the index would stay negative.
  if (index < 0) index = static_cast<int>(entries.size()) - 1;
  if (static_cast<std::size_t>(index) >= entries.size()) return;
  entries[static_cast<std::size_t>(index)].x = x;
  entries[static_cast<std::size_t>(index)].y = y;
}
std::string GetSpeakerName() { return GetMessageWindowState().speakerNameUtf8; }
void SetNameBoxText(const std::string& text) { SetSpeakerName(text); }
bool IsMessageWindowVisible() { return GetMessageWindowState().visible != 0; }
void ReadAloud(const std::string& speaker, const std::string& text, bool voice_played, bool skipping) {
  SpeakMessageLine(speaker, text, voice_played, skipping);
}

std::size_t GetBacklogCommandIndex(int i) {
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  // An index outside the backlog answers 0, which looks the same as an entry whose line index is
  // 0.
  return i >= 0 && static_cast<std::size_t>(i) < entries.size() ? entries[static_cast<std::size_t>(i)].lineIndex : 0;
}
void SetBacklogSpeakerAndText(int i, const std::string& speaker, const std::string& text) {
  Backlog::SetEntryText(i, speaker, text);
}
void ClearBacklog() { Backlog::Clear(); }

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
  // The request must be filled before RemoveAfter runs, because e refers into the list that call
  // shortens. A jump to index 2 of five entries drops 3 and 4 and keeps 2 itself.
  PostBacklogJumpRequest(std::move(request));
  Backlog::RemoveAfter(index);
  return true;
}

}  // namespace torvex
