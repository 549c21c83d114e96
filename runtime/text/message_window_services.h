// What the scenario engine needs of the message window: clearing it, the
// choice list, the fade (message_window_fade.cpp), and the scene-back and
// backlog-jump requests that the backlog screen leaves for the scenario run.
// Player-name tags and reading aids are not built yet: those two log their
// first call and leave the text as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
/// The reading-aid colour tags inserted for the current reading settings.
std::string ApplyReadingAids(std::string_view text);

void ClearMessageWindow();
void ClearNameBoxText();
bool InvalidateMessageWindow();
void ClearFade();
void ClearSelect();
bool IsSceneFastForward();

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
