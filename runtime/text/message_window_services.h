// What the scenario engine needs of the message window: clearing it, the
// choice list, the system buttons, the name box, the backlog, the fade
// (message_window_fade.cpp), and the scene-back and backlog-jump requests that
// the backlog screen leaves for the scenario run. What the window does not
// hold yet (choice list entries, system buttons, the scene-back history,
// speech, player-name tags, reading aids) logs its first call and
// answers the neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/text/backlog.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/reading_settings.h"

namespace torvex {

/// A request to go back to an earlier scene.
struct SceneBackRequest {
  std::string script;
  std::string label;
  std::unordered_map<std::string, int> variables;
  std::size_t index = 0;
  std::vector<std::uint8_t> visualState;
  std::vector<std::size_t> gosubStack;  ///< bottom first
};

/// A confirmed jump from a backlog entry.
struct BacklogJumpRequest {
  std::string script;
  std::string label;
  std::unordered_map<std::string, int> variables;
  std::size_t index = 0;
  std::vector<std::uint8_t> visualState;
};

/// The "<name=" player-name tags replaced by the names.
std::string ExpandPlayerNameTags(std::string_view text);
/// The emphasis tags turned into colour tags.
std::string ApplyReadingAids(std::string_view text);

void ClearNameBoxText();
bool InvalidateMessageWindow();
/// The message face follows the stands (a character was shown or changed).
void RefreshMessageFace();
void ClearFade();
void ClearSelect();
bool IsSceneFastForward();

/// One entry of the message window's choice list.
struct SelectItem {
  std::string label;
  std::string text;
  std::uint8_t enabled = 1;
  std::uint8_t read = 0;  ///< drawn in the read colour
  int x = -1;             ///< -1 automatic
  int y = -1;
};
/// Appends an entry to the choice list.
void AppendSelectItem(const SelectItem& item);
/// Sets the read flag of the first entry with that label.
void SetSelectItemReadByLabel(const std::string& label, bool read);
/// Places entry `index` (-1: the last one); -1 keeps a coordinate automatic.
void SetSelectItemPosition(int index, int x, int y);

/// Enables or disables the system buttons of that name ("skip", "forward",
/// "forward_last", "back", "back_first").
void SetMessageButtonEnabled(const std::string& name, bool enabled);
/// True when the scene-back history holds more than one entry.
bool CanGoBackScene();
/// The speaker name now in the name box.
std::string GetSpeakerName();
void SetNameBoxText(const std::string& text);
bool IsMessageWindowVisible();
/// Speech of the line when read-aloud is on and the player is not skipping.
void ReadAloud(const std::string& speaker, const std::string& text, bool voice_played, bool skipping);

std::size_t GetBacklogCommandIndex(int i);
void SetBacklogSpeakerAndText(int i, const std::string& speaker, const std::string& text);
/// Removes every backlog entry.
void ClearBacklog();

bool IsSceneBackRequested();
/// The pending request (cleared); an empty record when none.
SceneBackRequest TakeSceneBackRequest();
/// Leaves a scene-back request for the scenario run.
void PostSceneBackRequest(SceneBackRequest request);
bool IsBacklogJumpRequested();
BacklogJumpRequest TakeBacklogJumpRequest();
void PostBacklogJumpRequest(BacklogJumpRequest request);
/// A confirmed jump to a backlog entry: the request takes the entry's script,
/// label, line index, visual state and variables, and every later entry is
/// removed. False for an index outside the backlog.
bool RequestBacklogJump(std::int32_t index);

}  // namespace torvex
